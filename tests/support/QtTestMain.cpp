// SPDX-License-Identifier: GPL-3.0-or-later
// main() for the tests of windows (the recorder's, the converter window's,
// the desktop notice's): the QApplication lives on main's stack, so it is
// gone before Qt's own globals are torn down. The windows are made
// on the offscreen platform unless the environment names another (test
// discovery runs this program without CTest's environment).
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char* argv[]) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
