// SPDX-License-Identifier: GPL-3.0-or-later
// The language a program speaks, picked from the desktop's: Chinese when the
// first language the user prefers is Chinese (LANGUAGE, then LC_ALL,
// LC_MESSAGES and LANG, as Qt reads them), English otherwise. The program's
// texts are written in Chinese; English comes from the program's own
// translation, embedded at build time as ":/i18n/<program>_en.qm". Qt's own
// dialogs (file dialogs, message boxes, their buttons) speak the same
// language: Chinese ones load Qt's translation for the user's Chinese, and
// the few texts Qt asks for that it lacks from the program's own
// ":/i18n/qtbase_extra_<locale>.qm".
//
// GUI or main thread, after the QCoreApplication is made and before the
// first text is asked for; the application must outlive this object.
#pragma once

#include <QString>
#include <QStringList>
#include <QTranslator>

// Whether `uiLanguages`, most preferred first (QLocale::uiLanguages()),
// asks for Chinese: "zh", "zh-CN", "zh-Hant-TW"...; "C" and none do not.
bool PrefersChinese(const QStringList& uiLanguages);

class ProgramLanguage {
 public:
  // Installs the translations `uiLanguages` asks for into the application:
  // "<program>_en" for any language but Chinese, Qt's own "qtbase" one for
  // Chinese. A translation that is not there leaves its texts as they are.
  explicit ProgramLanguage(const QString& program, const QStringList& uiLanguages = SystemLanguages());
  ~ProgramLanguage();
  ProgramLanguage(const ProgramLanguage&) = delete;
  ProgramLanguage& operator=(const ProgramLanguage&) = delete;

  bool IsChinese() const { return m_chinese; }
  // Whether the translation the language needs was found and installed.
  bool IsInstalled() const { return m_installed; }

  static QStringList SystemLanguages();

 private:
  bool m_chinese;
  bool m_installed = false;
  bool m_qtExtraInstalled = false;
  QTranslator m_qtExtra;  // what Qt's Chinese lacks
  QTranslator m_translator;
};
