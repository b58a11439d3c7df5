// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/ProgramLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

bool PrefersChinese(const QStringList& uiLanguages) {
  return !uiLanguages.isEmpty() && QLocale(uiLanguages.constFirst()).language() == QLocale::Chinese;
}

QStringList ProgramLanguage::SystemLanguages() { return QLocale::system().uiLanguages(); }

ProgramLanguage::ProgramLanguage(const QString& program, const QStringList& uiLanguages)
    : m_chinese(PrefersChinese(uiLanguages)) {
  // The program's own texts need nothing in Chinese; Qt's need nothing in
  // English. The user's Chinese, such as zh-TW, picks Qt's variant.
  const bool loaded = m_chinese
                          ? m_translator.load(QLocale(uiLanguages.constFirst()), QStringLiteral("qtbase"),
                                              QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))
                          : m_translator.load(QStringLiteral(":/i18n/") + program + QStringLiteral("_en"));
  m_installed = loaded && QCoreApplication::installTranslator(&m_translator);
}

ProgramLanguage::~ProgramLanguage() {
  if (m_installed) QCoreApplication::removeTranslator(&m_translator);
}
