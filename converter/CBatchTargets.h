// SPDX-License-Identifier: GPL-3.0-or-later
// The targets one batch has claimed, so that two sources with the same base
// name do not write the same file. Every job claims its target in job order
// before any conversion starts, so the same list gives the same names
// whatever order the conversions finish in. A claim costs the same however
// many targets share its name. One instance per batch, one thread at a time;
// paths are the file system's bytes.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>

#include <functional>

class CBatchTargets {
 public:
  // Whether a name is taken for a reason of the caller's (it exists on disk).
  using Taken = std::function<bool(const QByteArray& target)>;

  // Claims `target` when no earlier claim took it and
  // `taken` (when given) says it is free, else the first such name of
  // "<base> (2)<extension>", "(3)"..., and gives the name claimed.
  // `extension` is the chosen one, which `target` ends with.
  QByteArray Claim(const QByteArray& target, const QByteArray& extension, const Taken& taken = Taken());
  // Claims `path` as it is (a name planned elsewhere).
  void Reserve(const QByteArray& path);

  // One key for the spellings of one path: "out//a.mp3" and "out/a.mp3".
  static QByteArray Key(const QByteArray& path);

 private:
  QSet<QByteArray> m_claimed;
  // By stem and extension: the number the next " (n)" try starts from.
  QHash<QByteArray, int> m_nextNumber;
};
