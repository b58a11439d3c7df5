// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/com/CDeviceMoniker.h"

#include "platform/com/CPropertyBag.h"
#include "platform/com/ComPtr.h"
#include "platform/com/com_registry.h"
#include "platform/win32/win32_guid.h"
#include "platform/win32/win32_text.h"

// Stands for a creatable class by its CLSID and a display name. Binding to the object creates a
// new instance through CoCreateInstance, while binding to storage describes the class in a
// property bag without creating it. Both clear the caller's pointer before any later check can
// fail, and both refuse a bind context or a moniker to the left.
CDeviceMoniker::CDeviceMoniker(std::u16string friendlyName, const CLSID& clsid)
    : m_friendlyName(std::move(friendlyName)), m_clsid(clsid) {}

HRESULT CDeviceMoniker::BindToObject(IBindCtx* pbc, IMoniker* pmkToLeft, REFIID riidResult, void** ppvResult) {
  if (!ppvResult) return E_POINTER;
  *ppvResult = nullptr;
  if (pbc || pmkToLeft) return E_INVALIDARG;
  return CoCreateInstance(m_clsid, nullptr, CLSCTX_INPROC_SERVER, riidResult, ppvResult);
}

HRESULT CDeviceMoniker::BindToStorage(IBindCtx* pbc, IMoniker* pmkToLeft, REFIID riid, void** ppvObj) {
  if (!ppvObj) return E_POINTER;
  *ppvObj = nullptr;
  if (pbc || pmkToLeft) return E_INVALIDARG;
  auto bag = ComPtr<CPropertyBag>::Attach(new CPropertyBag);
  bag->Set(u"FriendlyName", m_friendlyName);
  bag->Set(u"CLSID", Utf8ToUtf16(GuidToString(m_clsid)));
  // The query takes the caller's own reference; the local one goes at return, so an unsupported
  // interface leaves no bag behind.
  return bag->QueryInterface(riid, ppvObj);
}

HRESULT CDeviceMoniker::GetDisplayName(IBindCtx*, IMoniker*, LPOLESTR* ppszDisplayName) {
  if (!ppszDisplayName) return E_POINTER;
  std::u16string name = u"@device:sw:" + Utf8ToUtf16(GuidToString(m_clsid));
  *ppszDisplayName = CoTaskMemStrDup(name.c_str());
  return *ppszDisplayName ? S_OK : E_OUTOFMEMORY;
}

HRESULT CreateDeviceMoniker(LPCOLESTR friendlyName, REFCLSID clsid, IMoniker** ppMoniker) {
  // A null name becomes an empty one, since a u16string cannot be built from null.
  if (!ppMoniker) return E_POINTER;
  *ppMoniker = new CDeviceMoniker(friendlyName ? std::u16string(friendlyName) : std::u16string(), clsid);
  return S_OK;
}
