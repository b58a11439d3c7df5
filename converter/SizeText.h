// SPDX-License-Identifier: GPL-3.0-or-later
// The size column's number: bytes in decimal megabytes. Pure, any thread.
#pragma once

#include <QString>
#include <cstdint>

// bytes / 1,000,000 in the general number format with at most 13 significant
// digits, no trailing zeros, and a signed three-digit exponent below 0.0001:
// 3456789 -> "3.456789", 5000000 -> "5", 99 -> "9.9e-005", -1 -> "-1e-006".
// The caller appends "/M".
QString SizeText(std::int64_t bytes);
