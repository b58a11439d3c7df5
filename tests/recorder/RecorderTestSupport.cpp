// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/recorder/RecorderTestSupport.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include <cstdint>
#include <cstring>

// Drives a window's controls as a user would and reads back the WAV file a save wrote; a wrong
// header field is a test failure but does not stop the test.
void Click(QWidget& window, const char* name) { QTest::mouseClick(Find<QPushButton>(window, name), Qt::LeftButton); }

void Pick(QWidget& window, const char* name, int index) {
  auto* box = Find<QComboBox>(window, name);
  box->setCurrentIndex(index);
  // Qt emits activated only for a user's own choice, so setCurrentIndex alone would leave slots on
  // that signal uncalled.
  emit box->activated(index);
}

QByteArray WavData(const QString& path, int channels, int rate, int bits) {
  QFile file(path);
  const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  // A file that cannot be opened gives empty bytes and ends here too, before the fixed offsets
  // below are read.
  if (bytes.size() < 44) {
    ADD_FAILURE() << path.toStdString() << " holds no WAV header";
    return {};
  }
  auto u16 = [&](int at) {
    std::uint16_t v;
    std::memcpy(&v, bytes.constData() + at, 2);
    return v;
  };
  auto u32 = [&](int at) {
    std::uint32_t v;
    std::memcpy(&v, bytes.constData() + at, 4);
    return v;
  };
  EXPECT_EQ(bytes.left(4), QByteArray("RIFF"));
  EXPECT_EQ(bytes.mid(8, 8), QByteArray("WAVEfmt "));
  EXPECT_EQ(u16(20), 1);
  EXPECT_EQ(u16(22), channels);
  EXPECT_EQ(u32(24), static_cast<std::uint32_t>(rate));
  EXPECT_EQ(u16(34), bits);
  EXPECT_EQ(bytes.mid(36, 4), QByteArray("data"));
  // The data must run to the end of the file: 1044 bytes in all need a stated size of 1000.
  EXPECT_EQ(u32(40), static_cast<std::uint32_t>(bytes.size() - 44));
  return bytes.mid(44);
}

std::optional<SaveAnswer> QueuedSaveDialog::Ask(QWidget*, const SaveRequest& request) {
  if (m_answers.empty()) return std::nullopt;
  SaveAnswer answer{m_answers.front(), request.filterIndex};
  m_answers.pop_front();
  return answer;
}
