// The converter program: one window over one AudioConvert component.
#include "converter/CAudioConvertEngine.h"
#include "converter/CComApartment.h"
#include "converter/CConverterWindow.h"
#include "converter/CQtFolderBrowser.h"
#include "platform/dshow/system_filters.h"
#include "program/VersionAndHelp.h"
#include "wave/CWave.h"

#include <QApplication>

int main(int argc, char* argv[]) {
  if (std::optional<int> status = AnswerVersionOrHelp(
          argc, argv, "converter", "Converts the media files of a folder tree to MP3 inside RIFF/WAVE files."))
    return *status;
  QApplication app(argc, argv);
  // COM lives on the GUI thread for the program's whole run: the engine and
  // every filter it creates need it, from before the window is made until
  // after it is gone.
  CComApartment apartment;
  RegisterSystemFilters();
  // The converter carries CWave without using it; its class is known to the
  // archive all the same, as in every program that holds it.
  CWave::RegisterRuntimeClass();

  CAudioConvertEngine engine;
  CQtFolderBrowser browser;
  CConverterWindow window(engine, browser);
  window.show();
  app.exec();
  return 0;
}
