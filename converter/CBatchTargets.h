// The targets one batch has written, so that two sources with the same base
// name do not write the same file. One instance per batch, window thread.
#pragma once

#include <QSet>
#include <QString>

class CBatchTargets {
 public:
  // The target to use for `target`: itself when no earlier row of this batch
  // wrote it, else the first free of "<base> (2)<extension>", "(3)"...
  // `extension` is the chosen one, which `target` ends with.
  QString Claim(const QString& target, const QString& extension) const;
  // Records a target that a row has written.
  void MarkWritten(const QString& target);

 private:
  static QString Key(const QString& target);
  QSet<QString> m_written;
};
