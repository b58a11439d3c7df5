// SPDX-License-Identifier: GPL-3.0-or-later
// The classifier that turns a mixer line into a source number.
//
// Pure functions, callable from any thread.
#pragma once

#include "platform/win32/win32_types.h"

#include <string>
#include <string_view>

// Source numbers: the classes of recording source the routines name.
constexpr int kSourceMonoMix = 1;
constexpr int kSourceStereoMix = 2;
constexpr int kSourceOtherAnalog = 3;
constexpr int kSourceCdPlayer = 4;
constexpr int kSourceLineInput = 5;
constexpr int kSourceMicrophone = 6;
constexpr int kSourceTelephone = 7;
constexpr int kSourceOther = 8;

// The three facts the classifier reads about a line.
struct SourceLineRecord {
  DWORD lineId = 0;
  DWORD componentType = 0;
  std::string name;  // upper-cased, UTF-8
};

// A line's name up to its first zero byte (at most `capacity` bytes),
// upper-cased: only ASCII a-z change, every other byte stays.
std::string UpperCaseLineName(const char* name, std::size_t capacity);

// Source number 1 to 8 for a line record; the line id takes no part.
int ClassifySourceLine(const SourceLineRecord& line);
