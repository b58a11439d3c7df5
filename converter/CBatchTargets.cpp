#include "converter/CBatchTargets.h"

#include <QDir>

QString CBatchTargets::Key(const QString& target) {
  // "out//a.mp3" and "out/a.mp3" are one file.
  return QDir::cleanPath(target);
}

QString CBatchTargets::Claim(const QString& target, const QString& extension) const {
  if (!m_written.contains(Key(target)))
    return target;
  const QString stem = target.left(target.size() - extension.size());
  for (int n = 2;; ++n) {
    const QString candidate = stem + QStringLiteral(" (%1)").arg(n) + extension;
    if (!m_written.contains(Key(candidate)))
      return candidate;
  }
}

void CBatchTargets::MarkWritten(const QString& target) {
  m_written.insert(Key(target));
}
