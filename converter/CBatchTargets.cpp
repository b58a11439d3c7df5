// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/CBatchTargets.h"

QByteArray CBatchTargets::Key(const QByteArray& path) {
  QByteArray key;
  key.reserve(path.size());
  for (char byte : path)
    if (byte != '/' || !key.endsWith('/')) key += byte;
  return key;
}

void CBatchTargets::Reserve(const QByteArray& path) { m_claimed.insert(Key(path)); }

QByteArray CBatchTargets::Claim(const QByteArray& target, const QByteArray& extension, const Taken& taken) {
  const auto free = [&](const QByteArray& name) { return !m_claimed.contains(Key(name)) && !(taken && taken(name)); };
  QByteArray claimed = target;
  if (!free(claimed)) {
    // Every number below the stem's next one was tried and found taken, so
    // a thousand sources of one name cost a thousand tries, not half a
    // million.
    const QByteArray stem = target.left(target.size() - extension.size());
    int& next = m_nextNumber[Key(stem) + '\0' + extension];
    if (next < 2) next = 2;
    do claimed = stem + " (" + QByteArray::number(next++) + ")" + extension;
    while (!free(claimed));
  }
  m_claimed.insert(Key(claimed));
  return claimed;
}
