// SPDX-License-Identifier: GPL-3.0-or-later
// GUIDs as text: "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", hex digits of
// either case. Pure functions, callable from any thread.
#pragma once

#include "platform/win32/win32_types.h"

#include <string>

using UUID = GUID;
using RPC_STATUS = LONG;
using RPC_CSTR = unsigned char*;

constexpr RPC_STATUS RPC_S_OK = 0;
constexpr RPC_STATUS RPC_S_INVALID_STRING_UUID = 1705;

// Parses the 36-character form (no braces). A null string gives the nil
// UUID, as published.
RPC_STATUS UuidFromStringA(RPC_CSTR stringUuid, UUID* uuid);

// The registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
std::string GuidToString(const GUID& guid);
