// SPDX-License-Identifier: GPL-3.0-or-later
// Which language a program speaks: Chinese exactly when the user's first
// language is Chinese, however the desktop says so, and Qt's own dialogs in
// the same language.
#include "program/ProgramLanguage.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace {

TEST(ProgramLanguage, ChineseOnlyWhenTheFirstLanguageIsChinese) {
  struct Case {
    QStringList languages;
    bool chinese;
  };
  // The first entry alone decides. "zh" may be followed by a region or script after either "-" or
  // "_", so zh_CN and zh-Hant-HK both count, while an empty list falls to not Chinese.
  const Case cases[] = {
      {{"zh"}, true},
      {{"zh-CN", "zh-Hans-CN", "zh"}, true},
      {{"zh-TW", "zh-Hant-TW"}, true},
      {{"zh-Hant-HK"}, true},
      {{"zh_CN"}, true},
      {{"en-US", "en-Latn-US", "en"}, false},
      {{"de-DE", "zh-CN"}, false},  // Chinese only as a fallback
      {{"C"}, false},
      {{}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PrefersChinese(c.languages), c.chinese) << c.languages.join(QLatin1Char(',')).toStdString();
}

// The environment a desktop session hands a program, and what it speaks.
TEST(ProgramLanguage, FollowsTheLocaleVariablesAsTheDesktopSetsThem) {
  using Variables = std::initializer_list<std::pair<const char*, const char*>>;
  struct Case {
    // Each row's pairs sit in an array the compiler makes for its brace list. It lives as long as
    // `cases` because the list initializes this member in place; a Case copied out would still
    // point into that array.
    Variables variables;
    const char* answer;
  };
  const Case cases[] = {
      {{{"LANG", "zh_CN.UTF-8"}}, "zh 取消"},
      {{{"LANG", "zh_TW.UTF-8"}}, "zh 取消"},
      // A desktop that keeps the C locale and names the language for
      // messages only.
      {{{"LANG", "C"}, {"LANGUAGE", "zh"}}, "zh 取消"},
      {{{"LANG", "C.UTF-8"}, {"LANGUAGE", "zh_CN:en"}}, "zh 取消"},
      {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "zh_CN.UTF-8"}}, "zh 取消"},
      {{{"LANG", "en_US.UTF-8"}, {"LC_ALL", "zh_CN.UTF-8"}}, "zh 取消"},
      {{{"LANG", "en_US.UTF-8"}}, "en Cancel"},
      {{{"LANG", "de_DE.UTF-8"}}, "en Cancel"},
      {{{"LANG", "zh_CN.UTF-8"}, {"LANGUAGE", "en"}}, "en Cancel"},
      {{{"LANG", "C"}}, "en Cancel"},
      {{}, "en Cancel"},
  };
  for (const Case& c : cases) {
    // The rest of the environment is kept, so the probe starts as this test did. The four locale
    // variables go first, because an LC_ALL left over from the caller would outrank a row's LANG,
    // and the row without variables must really have none.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES"}) environment.remove(QString::fromUtf8(name));
    QString shown;
    for (const auto& [name, value] : c.variables) {
      environment.insert(QString::fromUtf8(name), QString::fromUtf8(value));
      // Names the row in every failure message, for example "LANG=C LANGUAGE=zh ".
      shown += QString::fromUtf8(name) + QLatin1Char('=') + QString::fromUtf8(value) + QLatin1Char(' ');
    }
    // The answer depends on the environment a process starts with, so each row gets a process of
    // its own.
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(LANGUAGE_PROBE), {});
    // False after 30 seconds and also when the probe could not start; either ends the test, as
    // there is no output to compare.
    ASSERT_TRUE(probe.waitForFinished(30000)) << shown.toStdString();
    EXPECT_EQ(probe.exitCode(), 0) << shown.toStdString();
    // Trimming drops the newline the probe prints after its answer.
    EXPECT_EQ(QString::fromUtf8(probe.readAllStandardOutput()).trimmed(), QString::fromUtf8(c.answer))
        << shown.toStdString();
  }
}

TEST(ProgramLanguage, ATranslationThatIsNotThereLeavesTheTextsAsWritten) {
  // QCoreApplication keeps references to argc and argv, so both are declared before it and outlive
  // it.
  int argc = 1;
  char name[] = "language_test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  {
    // The languages are passed in, so this machine's locale plays no part. The inner scope ends
    // this object before the next is made.
    ProgramLanguage language(QStringLiteral("no-such-program"), {QStringLiteral("en-US")});
    EXPECT_FALSE(language.IsChinese());
    EXPECT_FALSE(language.IsInstalled());
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
  }
  {
    ProgramLanguage language(QStringLiteral("no-such-program"), {QStringLiteral("zh-CN")});
    EXPECT_TRUE(language.IsChinese());
    // Qt's own texts turn Chinese even under a program name that has no translation.
    ASSERT_TRUE(language.IsInstalled());
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
  }
  // Gone with its object.
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

// The file dialogs' Type column asks for "Folder" in a context that Qt's
// Chinese catalogues lack; the program's own catalogue fills it, and Qt's
// own texts still come from Qt's.
TEST(ProgramLanguage, QtTextsMissingFromQtsCatalogueAreTranslatedAllTheSame) {
  int argc = 1;
  char name[] = "language_test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  struct Case {
    const char* language;
    const char* folder;
    const char* drive;
  };
  const Case cases[] = {
      {"zh-CN", "文件夹", "驱动器"},
      {"zh-TW", "資料夾", "硬碟"},
      {"en-US", "Folder", "Drive"},
  };
  for (const Case& c : cases) {
    ProgramLanguage language(QStringLiteral("no-such-program"), {QString::fromUtf8(c.language)});
    EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "Folder", "All other platforms"),
              QString::fromUtf8(c.folder))
        << c.language;
    EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "Drive"), QString::fromUtf8(c.drive))
        << c.language;
  }
  ProgramLanguage chinese(QStringLiteral("no-such-program"), {QStringLiteral("zh-CN")});
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
}

}  // namespace
