// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/com/com_variant.h"

#include <cstring>

// Resets, clears and deep-copies VARIANT records. A record owns its BSTR, so clearing frees the
// string and copying allocates a second one, while the integer kinds are copied bytewise.
void VariantInit(VARIANT* pvarg) {
  if (!pvarg) return;
  std::memset(pvarg, 0, sizeof *pvarg);
  pvarg->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* pvarg) {
  if (!pvarg) return E_INVALIDARG;
  switch (pvarg->vt) {
    case VT_BSTR:
      SysFreeString(pvarg->bstrVal);
      break;
    case VT_EMPTY:
    case VT_I4:
    case VT_UI4:
      break;
    // An unknown kind is refused and left as it was, which also makes VariantCopy fail before it
    // touches `dest`.
    default:
      return DISP_E_TYPEMISMATCH;
  }
  VariantInit(pvarg);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
  if (!dest || !src) return E_INVALIDARG;
  if (dest == src) return S_OK;
  HRESULT hr = VariantClear(dest);
  if (FAILED(hr)) return hr;
  if (src->vt == VT_BSTR) {
    BSTR copy = src->bstrVal ? SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal)) : nullptr;
    // `dest` was cleared above, so it stays VT_EMPTY on this failure.
    if (src->bstrVal && !copy) return E_OUTOFMEMORY;
    dest->vt = VT_BSTR;
    dest->bstrVal = copy;
    return S_OK;
  }
  if (src->vt != VT_EMPTY && src->vt != VT_I4 && src->vt != VT_UI4) return DISP_E_TYPEMISMATCH;
  std::memcpy(dest, src, sizeof *dest);
  return S_OK;
}
