// SPDX-License-Identifier: GPL-3.0-or-later
// The system device enumerator (CLSID_SystemDeviceEnum) over the run-time
// category lists of DevEnumAddMoniker. Any thread.
#pragma once

#include "platform/com/CUnknown.h"
#include "platform/com/com_moniker.h"

class CSystemDeviceEnum final : public CUnknown, public ICreateDevEnum {
 public:
  CSystemDeviceEnum() = default;

  COM_UNKNOWN_METHODS(CSystemDeviceEnum, ICreateDevEnum)

  HRESULT CreateClassEnumerator(REFCLSID clsidDeviceClass, IEnumMoniker** ppEnumMoniker, DWORD dwFlags) override;
};
