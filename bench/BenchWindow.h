// SPDX-License-Identifier: GPL-3.0-or-later
// The Recorder window as the window benchmarks drive it: under the offscreen
// platform unless one is set, its save dialog always cancelled, its boxes
// picked as a user picks them.
#pragma once

#include "recorder/RecorderWindow.h"

#include <memory>

// Chooses the offscreen platform unless the environment names one; call
// before the QApplication is made.
void UseOffscreenUnlessSet();

// A save dialog that the user always cancels.
std::unique_ptr<SaveFileDialog> CancelledSaveDialog();

// Selects item `index` of the combo box named `name` and runs its handler,
// as a pick by the user does.
void Pick(RecorderWindow& window, const char16_t* name, int index);
