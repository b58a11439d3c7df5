// SPDX-License-Identifier: GPL-3.0-or-later
// One source scan of the converter window: the source button, answered with
// the folder given on the command line, until the job list is full. Prints
// "rows <n>" and "latency <ms>": the worst lateness of a 10 ms timer on the
// window's thread while the scan ran, that is the longest the event loop
// went without turning. bench/scan.sh times the whole process against
// find(1).
#include "converter/CConvertEngine.h"
#include "converter/CConverterWindow.h"
#include "converter/CFolderBrowser.h"
#include "platform/dshow/ffmpeg/FfmpegMediaExtensions.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kTickMs = 10;

// The scan never reaches the engine; the window only asks it for its types and
// for the extensions it reads (FFmpeg's whole list, as the program's engine
// gives it), and without a batch it makes no worker.
class CIdleEngine final : public CConvertEngine {
 public:
  int PrepareConverter() override { return 1; }
  std::vector<std::string> OutputTypes() override { return {}; }
  std::vector<COutputSetting> Settings(const std::string&) override { return {}; }
  std::string DefaultSetting(const std::string&) override { return std::string(); }
  std::string TypeExtension(const std::string&) override { return std::string(); }
  std::vector<std::string> MediaExtensions() override { return FfmpegMediaExtensions(); }
  std::unique_ptr<CConvertWorker> CreateWorker() override { return nullptr; }
};

class CFixedBrowser final : public CFolderBrowser {
 public:
  explicit CFixedBrowser(QString folder) : m_folder(std::move(folder)) {}
  QString Browse(QWidget*, const QString&, Choice) override { return m_folder; }

 private:
  QString m_folder;
};

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  QApplication app(argc, argv);
  CIdleEngine engine;
  CFixedBrowser browser(QString::fromLocal8Bit(argv[1]));
  CConverterWindow window(engine, browser);
  window.show();
  QApplication::processEvents();

  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  tick.setInterval(kTickMs);
  QElapsedTimer sinceTick;
  qint64 worstLateness = 0;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    worstLateness = std::max(worstLateness, sinceTick.restart() - kTickMs);
    if (!window.Scanning()) app.quit();
  });
  sinceTick.start();
  tick.start();
  window.findChild<QPushButton*>(QStringLiteral("源文件按钮"))->click();
  app.exec();
  std::printf("rows %d\nlatency %lld\n", window.JobList().rowCount(), static_cast<long long>(worstLateness));
  return 0;
}
