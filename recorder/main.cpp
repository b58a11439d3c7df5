// SPDX-License-Identifier: GPL-3.0-or-later
// The recorder: one window, its message loop, and the end of the program
// when the window ends; with --record, a recording made without a window
// and without a display (no Qt GUI platform is loaded then).
#include "program/ProgramLanguage.h"
#include "program/VersionAndHelp.h"
#include "recorder/CommandLineRecording.h"
#include "recorder/RecordCommandLine.h"
#include "recorder/RecorderWindow.h"
#include "recorder/SoundServerNames.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>
#include <string>

int main(int argc, char* argv[]) {
  RecordOptions options;
  std::string error;
  if (!ParseRecordCommandLine(argc, argv, options, error)) {
    std::fprintf(stderr, "recorder: %s (recorder --help tells more)\n", error.c_str());
    return kRecordUsageError;
  }
  switch (options.answer) {
    case RecordOptions::Answer::kHelp:
      return AnswerHelp(RecordCommandLineHelp());
    case RecordOptions::Answer::kVersion:
      return AnswerVersion("recorder");
    case RecordOptions::Answer::kRecord: {
      QCoreApplication app(argc, argv);
      ProgramLanguage language(QStringLiteral("recorder"));
      QCoreApplication::setApplicationName(QStringLiteral("recorder"));
      SoundServerNames::Install();
      return RunCommandLineRecording(options);
    }
    case RecordOptions::Answer::kWindow:
      break;
  }
  QApplication app(argc, argv);
  ProgramLanguage language(QStringLiteral("recorder"));
  QApplication::setApplicationName(QStringLiteral("recorder"));
  QApplication::setDesktopFileName(QStringLiteral("recorder"));
  SoundServerNames::Install();
  RecorderWindow window;
  window.show();
  return QApplication::exec();
}
