// The recorder: one window, its message loop, and the end of the program
// when the window ends.
#include "recorder/RecorderWindow.h"

#include <QApplication>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("recorder"));
  QApplication::setDesktopFileName(QStringLiteral("recorder"));
  RecorderWindow window;
  window.show();
  return QApplication::exec();
}
