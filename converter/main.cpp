// The converter program: one window over one AudioConvert component.
#include "converter/CAudioConvertEngine.h"
#include "converter/CConverterWindow.h"
#include "converter/CQtFolderBrowser.h"
#include "platform/com/com_registry.h"
#include "platform/dshow/system_filters.h"
#include "program/VersionAndHelp.h"
#include "wave/CWave.h"

#include <QApplication>

namespace {

// COM lives on the GUI thread for the program's whole run: the engine and
// every filter it creates need it, from before the window is made until
// after it is gone.
class CComApartment {
 public:
  CComApartment() : m_initialised(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~CComApartment() {
    if (m_initialised)
      CoUninitialize();
  }
  CComApartment(const CComApartment&) = delete;
  CComApartment& operator=(const CComApartment&) = delete;

 private:
  bool m_initialised;
};

}  // namespace

int main(int argc, char* argv[]) {
  if (std::optional<int> status = AnswerVersionOrHelp(
          argc, argv, "converter", "Converts the media files of a folder tree to MP3 inside RIFF/WAVE files."))
    return *status;
  QApplication app(argc, argv);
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
