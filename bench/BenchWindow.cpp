// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchWindow.h"

#include <QComboBox>

#include <optional>

namespace {

// Replaces the user at a RecorderWindow: a save dialog that answers each request at once with
// nullopt, and combo box picks by object name.
class CancelDialog : public SaveFileDialog {
 public:
  std::optional<SaveAnswer> Ask(QWidget*, const SaveRequest&) override { return std::nullopt; }
};

}  // namespace

void UseOffscreenUnlessSet() {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

std::unique_ptr<SaveFileDialog> CancelledSaveDialog() { return std::make_unique<CancelDialog>(); }

void Pick(RecorderWindow& window, const char16_t* name, int index) {
  auto* box = window.findChild<QComboBox*>(QString::fromUtf16(name));
  box->setCurrentIndex(index);
  // Qt emits activated only for a user's choice, not for setCurrentIndex, so it is raised here.
  emit box->activated(index);
}
