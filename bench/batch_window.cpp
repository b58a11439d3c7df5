// SPDX-License-Identifier: GPL-3.0-or-later
// One batch of the converter window over the real engine: the source and
// output buttons answered with the two folders given on the command line,
// ".mp3" chosen and the start button clicked; the window's event loop runs
// until the batch has ended. Prints "rows <n> ok <n>"; the benchmarks time
// the whole process.
//   converter_batch_window [-j WORKERS] [--latency] SOURCE-FOLDER OUTPUT-FOLDER
// -j sets the number of workers (the window's own choice, the number of
// cores, without it). --latency also prints "latency <ms>": the worst
// lateness of a 10 ms timer on the window's thread while the batch ran,
// that is the longest the event loop went without turning.
#include "converter/CAudioConvertEngine.h"
#include "converter/CComApartment.h"
#include "converter/CConverterWindow.h"
#include "converter/CFolderBrowser.h"
#include "platform/dshow/system_filters.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

namespace {

constexpr int kTickMs = 10;

class CAnsweringBrowser final : public CFolderBrowser {
 public:
  explicit CAnsweringBrowser(std::deque<QString> answers) : m_answers(std::move(answers)) {}
  QString Browse(QWidget*, const QString&, Choice) override {
    if (m_answers.empty()) return QString();
    QString answer = m_answers.front();
    m_answers.pop_front();
    return answer;
  }

 private:
  std::deque<QString> m_answers;
};

int Usage(const char* program) {
  std::fprintf(stderr, "usage: %s [-j WORKERS] [--latency] SOURCE-FOLDER OUTPUT-FOLDER\n", program);
  return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
  int workers = 0;
  bool latency = false;
  int arg = 1;
  for (; arg < argc && argv[arg][0] == '-'; ++arg) {
    if (std::strcmp(argv[arg], "-j") == 0 && arg + 1 < argc)
      workers = std::atoi(argv[++arg]);
    else if (std::strcmp(argv[arg], "--latency") == 0)
      latency = true;
    else
      return Usage(argv[0]);
  }
  if (argc - arg != 2) return Usage(argv[0]);
  const QString source = QString::fromLocal8Bit(argv[arg]);
  const QString output = QString::fromLocal8Bit(argv[arg + 1]);

  QApplication app(argc, argv);
  CComApartment apartment;
  if (!apartment.Initialised()) return 1;
  RegisterSystemFilters();
  int converted = 0;
  int rows = 0;
  qint64 worstLateness = 0;
  {
    CAudioConvertEngine engine;
    CAnsweringBrowser browser({source, output});
    CConverterWindow window(engine, browser);
    if (workers > 0) window.SetWorkerCount(workers);
    window.show();
    window.findChild<QPushButton*>(QStringLiteral("源文件按钮"))->click();
    window.findChild<QPushButton*>(QStringLiteral("输出目录按钮"))->click();
    window.findChild<QComboBox*>(QStringLiteral("声道组合框"))->setCurrentIndex(0);  // ".mp3"
    // The rows come from the scan's thread; the batch starts over all of them.
    while (window.Scanning()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);

    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(kTickMs);
    QElapsedTimer sinceTick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
      worstLateness = std::max(worstLateness, sinceTick.restart() - kTickMs);
      if (!window.BatchRunning()) app.quit();
    });
    window.findChild<QPushButton*>(QStringLiteral("确定按钮"))->click();
    sinceTick.start();
    tick.start();
    app.exec();

    rows = window.JobList().rowCount();
    for (int row = 0; row < rows; ++row) converted += window.JobList().Row(row).state == QStringLiteral("OK");
  }
  std::printf("rows %d ok %d\n", rows, converted);
  if (latency) std::printf("latency %lld\n", static_cast<long long>(worstLateness));
  return 0;
}
