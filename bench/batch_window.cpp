// One batch of the converter window over the real engine: the source and
// output buttons answered with the two folders given on the command line,
// ".mp3" chosen and the start button clicked. Prints "rows <n> ok <n>";
// bench/batch.sh times the whole process against ffmpeg.
#include "converter/CAudioConvertEngine.h"
#include "converter/CConverterWindow.h"
#include "converter/CFolderBrowser.h"
#include "platform/com/com_registry.h"
#include "platform/dshow/system_filters.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <cstdio>
#include <deque>

namespace {

class CAnsweringBrowser final : public CFolderBrowser {
 public:
  explicit CAnsweringBrowser(std::deque<QString> answers) : m_answers(std::move(answers)) {}
  QString Browse(QWidget*, const QString&, Choice) override {
    if (m_answers.empty())
      return QString();
    QString answer = m_answers.front();
    m_answers.pop_front();
    return answer;
  }

 private:
  std::deque<QString> m_answers;
};

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s SOURCE-FOLDER OUTPUT-FOLDER\n", argv[0]);
    return 2;
  }
  QApplication app(argc, argv);
  RegisterSystemFilters();
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
    return 1;
  int converted = 0;
  int rows = 0;
  {
    CAudioConvertEngine engine;
    CAnsweringBrowser browser({QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2])});
    CConverterWindow window(engine, browser);
    window.show();
    window.findChild<QPushButton*>(QStringLiteral("源文件按钮"))->click();
    window.findChild<QPushButton*>(QStringLiteral("输出目录按钮"))->click();
    window.findChild<QComboBox*>(QStringLiteral("声道组合框"))->setCurrentIndex(0);  // ".mp3"
    QApplication::processEvents();

    window.findChild<QPushButton*>(QStringLiteral("确定按钮"))->click();
    rows = window.JobList().rowCount();
    for (int row = 0; row < rows; ++row)
      converted += window.JobList().Row(row).state == QStringLiteral("OK");
  }
  CoUninitialize();
  std::printf("rows %d ok %d\n", rows, converted);
  return 0;
}
