// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/EarlyEnd.h"

namespace {

constexpr double kEarlyEndShare = 0.10;
constexpr REFERENCE_TIME kEarlyEndSlack = 2 * UNITS;

}  // namespace

bool EndedEarly(REFERENCE_TIME stated, REFERENCE_TIME delivered) {
  const REFERENCE_TIME missing = stated - delivered;
  // Both limits must be passed: with 60 s stated, 5 s missing exceeds the slack but not the 6 s
  // share, giving false.
  return missing > kEarlyEndSlack &&
         missing > static_cast<REFERENCE_TIME>(kEarlyEndShare * static_cast<double>(stated));
}
