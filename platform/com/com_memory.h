// SPDX-License-Identifier: GPL-3.0-or-later
// The task allocator and BSTR strings.
//
// Memory that crosses an interface (media types, format blocks, names handed
// out by a method) comes from CoTaskMemAlloc and is freed by the receiver
// with CoTaskMemFree, whichever module allocated it. All functions may be
// called from any thread and never block.
#pragma once

#include "platform/com/com_base.h"

#include <cstddef>

LPVOID CoTaskMemAlloc(std::size_t cb);
// A null pointer is allowed and does nothing.
void CoTaskMemFree(LPVOID pv);

// A BSTR points at UTF-16 text that ends with a 0 and is preceded by its byte
// length in 32 bits; it may hold zeros of its own.
using BSTR = OLECHAR*;

// Copies a 0-terminated text; null gives null.
BSTR SysAllocString(const OLECHAR* psz);
// Copies `ui` characters, or leaves them unset when `strIn` is null.
BSTR SysAllocStringLen(const OLECHAR* strIn, UINT ui);
void SysFreeString(BSTR bstrString);
// Length in characters, 0 for null.
UINT SysStringLen(BSTR pbstr);

// Copies a 0-terminated text into task memory, as methods hand out names.
LPOLESTR CoTaskMemStrDup(const OLECHAR* text);
