// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/com/CPropertyBag.h"

// Keeps named strings in a list searched in order under one lock, comparing names exactly, case
// included. Reading gives the caller a new BSTR to free, and leaves the VARIANT untouched on
// failure.
HRESULT CPropertyBag::Read(LPCOLESTR pszPropName, VARIANT* pVar, IErrorLog*) {
  if (!pszPropName || !pVar) return E_POINTER;
  std::u16string_view name(pszPropName);
  std::lock_guard guard(m_lock);
  for (const auto& [key, value] : m_values) {
    if (key != name) continue;
    BSTR text = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
    if (!text) return E_OUTOFMEMORY;
    pVar->vt = VT_BSTR;
    pVar->bstrVal = text;
    return S_OK;
  }
  return E_INVALIDARG;
}

HRESULT CPropertyBag::Write(LPCOLESTR pszPropName, VARIANT* pVar) {
  if (!pszPropName || !pVar) return E_POINTER;
  if (pVar->vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
  // A null BSTR is a valid empty string; taking the length from SysStringLen keeps embedded nulls.
  Set(pszPropName, pVar->bstrVal ? std::u16string(pVar->bstrVal, SysStringLen(pVar->bstrVal)) : std::u16string());
  return S_OK;
}

void CPropertyBag::Set(std::u16string name, std::u16string value) {
  std::lock_guard guard(m_lock);
  // Replacing in place keeps each name unique.
  for (auto& [key, existing] : m_values)
    if (key == name) {
      existing = std::move(value);
      return;
    }
  m_values.emplace_back(std::move(name), std::move(value));
}
