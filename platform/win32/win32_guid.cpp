// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/win32_guid.h"

#include <cstdio>
#include <cstring>

namespace {

int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads `digits` hex digits at `text`; false on any other character.
bool ReadHex(const unsigned char* text, int digits, std::uint32_t& value) {
  value = 0;
  for (int i = 0; i < digits; ++i) {
    int v = HexValue(text[i]);
    if (v < 0) return false;
    // Each digit moves the earlier ones up four bits: "1f" gives 1, then 0x1f. Eight digits just
    // fill the 32 bits.
    value = (value << 4) | static_cast<std::uint32_t>(v);
  }
  return true;
}

}  // namespace

RPC_STATUS UuidFromStringA(RPC_CSTR stringUuid, UUID* uuid) {
  if (!uuid) return RPC_S_INVALID_STRING_UUID;
  if (!stringUuid) {
    *uuid = GUID{};
    return RPC_S_OK;
  }
  // The length is checked before anything is indexed, so every fixed position used below lies
  // inside the text.
  if (std::strlen(reinterpret_cast<const char*>(stringUuid)) != 36) return RPC_S_INVALID_STRING_UUID;
  const unsigned char* s = stringUuid;
  if (s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') return RPC_S_INVALID_STRING_UUID;
  std::uint32_t value = 0;
  // Parsed into a local, so that a bad digit anywhere leaves the caller's UUID as it was.
  GUID parsed{};
  if (!ReadHex(s, 8, value)) return RPC_S_INVALID_STRING_UUID;
  parsed.Data1 = value;
  if (!ReadHex(s + 9, 4, value)) return RPC_S_INVALID_STRING_UUID;
  parsed.Data2 = static_cast<WORD>(value);
  if (!ReadHex(s + 14, 4, value)) return RPC_S_INVALID_STRING_UUID;
  parsed.Data3 = static_cast<WORD>(value);
  // Where each byte's two digits start. The step from 21 to 24 passes over the dash at 23; the
  // bytes are stored in the order they are written.
  const int offsets[8] = {19, 21, 24, 26, 28, 30, 32, 34};
  for (int i = 0; i < 8; ++i) {
    if (!ReadHex(s + offsets[i], 2, value)) return RPC_S_INVALID_STRING_UUID;
    parsed.Data4[i] = static_cast<BYTE>(value);
  }
  *uuid = parsed;
  return RPC_S_OK;
}

std::string GuidToString(const GUID& guid) {
  // 32 digits, 4 dashes, 2 braces and the closing null make 39.
  char text[39];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.Data1, guid.Data2,
                guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                guid.Data4[6], guid.Data4[7]);
  return text;
}
