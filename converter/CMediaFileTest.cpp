// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/CMediaFileTest.h"

#include "converter/MediaExtension.h"

#include <QFile>

// Accepts a name that passes the built-in test or whose last extension is in a set lower-cased
// here once; IsMediaFile lowers the name's extension likewise.
CMediaFileTest::CMediaFileTest(const std::vector<std::string>& extensions) {
  for (const std::string& extension : extensions) m_extensions.insert(QByteArray::fromStdString(extension).toLower());
}

bool CMediaFileTest::IsMediaFile(const QByteArray& name) const {
  if (IsMediaFileName(QFile::decodeName(name))) return true;
  // No dot gives -1 and ".flac" gives 0, so both fail.
  const qsizetype dot = name.lastIndexOf('.');
  // QByteArray::toLower changes ASCII letters only, whatever the locale.
  return dot > 0 && m_extensions.contains(name.mid(dot + 1).toLower());
}
