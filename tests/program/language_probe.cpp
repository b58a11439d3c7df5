// SPDX-License-Identifier: GPL-3.0-or-later
// Prints the language a program picks from this process's environment, and
// Qt's own word for "Cancel" in it: "zh 取消" or "en Cancel".
#include "program/ProgramLanguage.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  ProgramLanguage language(QStringLiteral("probe"));
  std::printf("%s %s\n", language.IsChinese() ? "zh" : "en",
              QCoreApplication::translate("QPlatformTheme", "Cancel").toUtf8().constData());
  return 0;
}
