// SPDX-License-Identifier: GPL-3.0-or-later
// VARIANT, the value record of property bags. Only the kinds the layer's
// property bags hand out are declared.
#pragma once

#include "platform/com/com_memory.h"

using VARTYPE = WORD;
constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_I4 = 3;
constexpr VARTYPE VT_BSTR = 8;
constexpr VARTYPE VT_UI4 = 19;

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONG lVal;
    ULONG ulVal;
    BSTR bstrVal;
    LONGLONG llVal;
  };
};

// Sets the variant empty without looking at what it held.
void VariantInit(VARIANT* pvarg);
// Frees what the variant owns (a BSTR) and sets it empty.
HRESULT VariantClear(VARIANT* pvarg);
// Deep copy of `src` into `dest`, which is cleared first.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);
