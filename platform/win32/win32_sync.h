// SPDX-License-Identifier: GPL-3.0-or-later
// Kernel events and Sleep, over the C++ thread library.
//
// An event handle is owned by whoever created it and freed with CloseHandle.
// SetEvent, ResetEvent and WaitForSingleObject may be called from any thread.
#pragma once

#include "platform/win32/win32_types.h"

constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
constexpr DWORD WAIT_TIMEOUT = 0x00000102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

struct SECURITY_ATTRIBUTES;

// Security attributes are not supported and must be null; named events are
// not supported (a name gives a null handle).
HANDLE CreateEventA(SECURITY_ATTRIBUTES* attributes, BOOL manualReset, BOOL initialState, LPCSTR name);
[[nodiscard]] BOOL SetEvent(HANDLE event);
[[nodiscard]] BOOL ResetEvent(HANDLE event);
// Waits for an event handle; an auto-reset event is reset by the wait that
// it releases. Blocks the calling thread for at most `milliseconds`.
[[nodiscard]] DWORD WaitForSingleObject(HANDLE event, DWORD milliseconds);
[[nodiscard]] BOOL CloseHandle(HANDLE handle);
void Sleep(DWORD milliseconds);
