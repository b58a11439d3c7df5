// SPDX-License-Identifier: GPL-3.0-or-later
// The recorder: one window, its message loop, and the end of the program
// when the window ends.
#include "program/ProgramLanguage.h"
#include "program/VersionAndHelp.h"
#include "recorder/RecorderWindow.h"
#include "recorder/SoundServerNames.h"

#include <QApplication>

int main(int argc, char* argv[]) {
  if (std::optional<int> status =
          AnswerVersionOrHelp(argc, argv, "recorder", "Records the computer's audio input into PCM WAV files."))
    return *status;
  QApplication app(argc, argv);
  ProgramLanguage language(QStringLiteral("recorder"));
  QApplication::setApplicationName(QStringLiteral("recorder"));
  QApplication::setDesktopFileName(QStringLiteral("recorder"));
  SoundServerNames::Install();
  RecorderWindow window;
  window.show();
  return QApplication::exec();
}
