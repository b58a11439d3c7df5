#include "converter/CBatchTargets.h"

QByteArray CBatchTargets::Key(const QByteArray& target) {
  // "out//a.mp3" and "out/a.mp3" are one file.
  QByteArray key;
  key.reserve(target.size());
  for (char byte : target)
    if (byte != '/' || !key.endsWith('/'))
      key += byte;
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
