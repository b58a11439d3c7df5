// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/CBatchShard.h"

#include <algorithm>

namespace {

// FNV-1a's published 64-bit parameters.
constexpr std::uint64_t kFnvOffsetBasis = 0xcbf29ce484222325;
constexpr std::uint64_t kFnvPrime = 0x100000001b3;

// A whole number of at most six digits, digits only.
bool ParseCount(std::string_view text, int& number) {
  // Six digits give at most 999999, so the sum below cannot overflow an int.
  if (text.empty() || text.size() > 6) return false;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  number = value;
  return true;
}

}  // namespace

std::uint64_t Fnv1a64(QByteArrayView bytes) {
  std::uint64_t hash = kFnvOffsetBasis;
  for (const char byte : bytes) {
    // Where char is signed, a byte such as 0xE9 would otherwise extend to set the upper bits too,
    // and machines would disagree on the hash.
    hash ^= static_cast<unsigned char>(byte);
    hash *= kFnvPrime;
  }
  return hash;
}

bool CBatchShard::Holds(const CBatchSource& source, Unit unit) const {
  if (count <= 1) return true;
  // A scan's paths begin with the folder it scanned.
  QByteArrayView below = source.path.startsWith(source.root) ? QByteArrayView(source.path).sliced(source.root.size())
                                                             : QByteArrayView(source.path);
  // "Album/01.wav" becomes "Album"; a file directly in the root has no slash, so -1 is raised to 0
  // and all such files share the empty folder's hash.
  if (unit == Unit::kFolder) below = below.first(std::max<qsizetype>(below.lastIndexOf('/'), 0));
  return Fnv1a64(below) % static_cast<std::uint64_t>(count) == static_cast<std::uint64_t>(index);
}

bool ParseBatchShard(std::string_view text, CBatchShard& shard) {
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return false;
  CBatchShard parsed;
  // The split is at the first slash, so "1/2/3" leaves "2/3" as the count, which is refused for
  // its slash.
  if (!ParseCount(text.substr(0, slash), parsed.index) || !ParseCount(text.substr(slash + 1), parsed.count))
    return false;
  // "2/3" passes, "3/3" and "0/0" do not.
  if (parsed.count < 1 || parsed.index >= parsed.count) return false;
  shard = parsed;
  return true;
}
