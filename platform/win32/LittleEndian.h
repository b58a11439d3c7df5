// SPDX-License-Identifier: GPL-3.0-or-later
// The little-endian fields of the platform's byte records (RIFF chunks,
// WAVEFORMATEX and the records that extend it): read at a byte pointer,
// written there, or appended to a record being built. The pointer must
// reach the field's whole width. Pure functions, any thread.
#pragma once

#include "platform/win32/win32_types.h"

#include <cstdint>
#include <vector>

constexpr WORD ReadLe16(const BYTE* at) { return static_cast<WORD>(at[0] | at[1] << 8); }

constexpr DWORD ReadLe32(const BYTE* at) {
  return DWORD{at[0]} | DWORD{at[1]} << 8 | DWORD{at[2]} << 16 | DWORD{at[3]} << 24;
}

constexpr std::uint64_t ReadLe64(const BYTE* at) { return ReadLe32(at) | std::uint64_t{ReadLe32(at + 4)} << 32; }

template <typename Value>
constexpr void WriteLe(BYTE* at, Value value) {
  for (std::size_t i = 0; i < sizeof value; ++i) at[i] = static_cast<BYTE>(value >> (8 * i));
}

constexpr void WriteLe16(BYTE* at, WORD value) { WriteLe(at, value); }
constexpr void WriteLe32(BYTE* at, DWORD value) { WriteLe(at, value); }
constexpr void WriteLe64(BYTE* at, std::uint64_t value) { WriteLe(at, value); }

inline void AppendLe16(std::vector<BYTE>& record, WORD value) {
  for (std::size_t i = 0; i < sizeof value; ++i) record.push_back(static_cast<BYTE>(value >> (8 * i)));
}

inline void AppendLe32(std::vector<BYTE>& record, DWORD value) {
  for (std::size_t i = 0; i < sizeof value; ++i) record.push_back(static_cast<BYTE>(value >> (8 * i)));
}
