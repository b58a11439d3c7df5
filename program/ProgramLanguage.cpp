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
  if (m_chinese) {
    const QLocale chinese(uiLanguages.constFirst());
    // Installed first, so that Qt's own catalogue answers first wherever it
    // has the text.
    m_qtExtraInstalled =
        m_qtExtra.load(chinese, QStringLiteral("qtbase_extra"), QStringLiteral("_"), QStringLiteral(":/i18n")) &&
        QCoreApplication::installTranslator(&m_qtExtra);
    m_installed = m_translator.load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
                  QCoreApplication::installTranslator(&m_translator);
  } else {
    m_installed = m_translator.load(QStringLiteral(":/i18n/") + program + QStringLiteral("_en")) &&
                  QCoreApplication::installTranslator(&m_translator);
  }
}

ProgramLanguage::~ProgramLanguage() {
  if (m_installed) QCoreApplication::removeTranslator(&m_translator);
  if (m_qtExtraInstalled) QCoreApplication::removeTranslator(&m_qtExtra);
}
