// SPDX-License-Identifier: GPL-3.0-or-later
// A device moniker: a friendly name and a class. Immutable; any thread.
#pragma once

#include "platform/com/CUnknown.h"
#include "platform/com/com_moniker.h"

#include <string>

class CDeviceMoniker final : public CUnknown, public IMoniker {
 public:
  CDeviceMoniker(std::u16string friendlyName, const CLSID& clsid);

  COM_UNKNOWN_METHODS(CDeviceMoniker, IMoniker)

  HRESULT BindToObject(IBindCtx* pbc, IMoniker* pmkToLeft, REFIID riidResult, void** ppvResult) override;
  // A new bag on every call, so that a caller cannot change the moniker.
  HRESULT BindToStorage(IBindCtx* pbc, IMoniker* pmkToLeft, REFIID riid, void** ppvObj) override;
  // "@device:sw:{CLSID}".
  HRESULT GetDisplayName(IBindCtx* pbc, IMoniker* pmkToLeft, LPOLESTR* ppszDisplayName) override;

 private:
  std::u16string m_friendlyName;
  CLSID m_clsid;
};
