// SPDX-License-Identifier: GPL-3.0-or-later
// A property bag of text values, the storage of a device moniker.
// Reads and writes are locked; any thread.
#pragma once

#include "platform/com/CUnknown.h"
#include "platform/com/com_moniker.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

class CPropertyBag final : public CUnknown, public IPropertyBag {
 public:
  CPropertyBag() = default;

  COM_UNKNOWN_METHODS(CPropertyBag, IPropertyBag)

  HRESULT Read(LPCOLESTR pszPropName, VARIANT* pVar, IErrorLog* pErrorLog) override;
  // Only VT_BSTR values are kept; other kinds give DISP_E_TYPEMISMATCH.
  HRESULT Write(LPCOLESTR pszPropName, VARIANT* pVar) override;

  void Set(std::u16string name, std::u16string value);

 private:
  std::mutex m_lock;
  std::vector<std::pair<std::u16string, std::u16string>> m_values;
};
