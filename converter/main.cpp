// SPDX-License-Identifier: GPL-3.0-or-later
// The converter program: with no argument, or with --window and the files
// a file manager hands it, one window over one AudioConvert component; with
// other arguments, the same batch from the command line, without a window
// and without a display (no Qt GUI platform is loaded then).
#include "converter/CAudioConvertEngine.h"
#include "converter/CComApartment.h"
#include "converter/CCommandLine.h"
#include "converter/CCommandLineBatch.h"
#include "converter/CConverterWindow.h"
#include "converter/CQtFolderBrowser.h"
#include "converter/CStopSignals.h"
#include "platform/dshow/system_filters.h"
#include "program/ProgramLanguage.h"
#include "wave/CWave.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// What both ways of running need first: the built-in filters, and CWave,
// which the converter carries without using; its class is known to the
// archive all the same, as in every program that holds it.
void RegisterClasses() {
  RegisterSystemFilters();
  CWave::RegisterRuntimeClass();
}

// An answer the user cannot see (a full disk, a closed pipe) is a failure.
int Written(int status) { return std::fflush(stdout) == 0 && !std::ferror(stdout) ? status : 1; }

int RunCommandLine(int argc, char* argv[], const CCommandLineOptions& options) {
  if (options.answer == CCommandLineOptions::Answer::kHelp) {
    std::fputs(CommandLineHelp(), stdout);
    return Written(0);
  }
  if (options.answer == CCommandLineOptions::Answer::kVersion) {
    std::printf("converter %s\n", AUDIOTOOLS_VERSION);
    return Written(0);
  }
  int status = 0;
  {
    QCoreApplication app(argc, argv);
    ProgramLanguage language(QStringLiteral("converter"));
    CComApartment apartment;
    RegisterClasses();
    CStopSignals stopSignals;
    CAudioConvertEngine engine;
    status = CCommandLineBatch(options, engine, stopSignals).Run();
  }
  // Everything is stopped and cleaned up: a stop signal now ends the
  // process as it would have without us.
  CStopSignals::RaiseCaught();
  return status;
}

int RunWindow(int argc, char* argv[], const std::vector<QByteArray>& sources) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("converter"));
  QApplication::setDesktopFileName(QStringLiteral("converter"));
  ProgramLanguage language(QStringLiteral("converter"));
  // COM lives on the GUI thread for the program's whole run: the engine and
  // every filter it creates need it, from before the window is made until
  // after it is gone.
  CComApartment apartment;
  RegisterClasses();
  CAudioConvertEngine engine;
  CQtFolderBrowser browser;
  CConverterWindow window(engine, browser);
  window.show();
  if (!sources.empty()) window.OpenSources({sources.begin(), sources.end()});
  app.exec();
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  CCommandLineOptions options;
  if (argc > 1) {
    std::string error;
    if (!ParseCommandLine(argc, argv, options, error)) {
      std::fprintf(stderr, "converter: %s (converter --help tells more)\n", error.c_str());
      return CCommandLineBatch::kUsageError;
    }
    if (options.answer != CCommandLineOptions::Answer::kWindow) return RunCommandLine(argc, argv, options);
  }
  return RunWindow(argc, argv, options.sources);
}
