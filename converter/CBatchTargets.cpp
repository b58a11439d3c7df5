// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/CBatchTargets.h"

QByteArray CBatchTargets::Key(const QByteArray& path) {
  QByteArray key;
  key.reserve(path.size());
  for (char byte : path)
    if (byte != '/' || !key.endsWith('/')) key += byte;
  return key;
}

QByteArray CBatchTargets::Claim(const QByteArray& target, const QByteArray& extension, const Taken& taken) {
  QByteArray claimed = target;
  const QByteArray stem = target.left(target.size() - extension.size());
  for (int n = 2; m_claimed.contains(Key(claimed)) || (taken && taken(claimed)); ++n)
    claimed = stem + " (" + QByteArray::number(n) + ")" + extension;
  m_claimed.insert(Key(claimed));
  return claimed;
}
