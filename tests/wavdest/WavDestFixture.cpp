// SPDX-License-Identifier: GPL-3.0-or-later
#include "WavDestFixture.h"

#include "platform/dshow/dshow_uuids.h"

// Goes through the installed audio compressors and returns the first whose FriendlyName equals
// `name`. A moniker whose property bag does not open is passed over.
ComPtr<IMoniker> WavDestFixture::FindCompressor(const std::u16string& name) {
  ComPtr<ICreateDevEnum> devEnum;
  if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                              devEnum.ReleaseAndGetVoidAddress())))
    return nullptr;
  ComPtr<IEnumMoniker> monikers;
  // An empty category gives S_FALSE, a success code, and no enumerator, so only S_OK will do.
  if (devEnum->CreateClassEnumerator(CLSID_AudioCompressorCategory, monikers.ReleaseAndGetAddressOf(), 0) != S_OK)
    return nullptr;
  ComPtr<IMoniker> moniker;
  while (monikers->Next(1, moniker.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
    ComPtr<IPropertyBag> bag;
    if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.ReleaseAndGetVoidAddress()))) continue;
    VARIANT value;
    VariantInit(&value);
    bool match = SUCCEEDED(bag->Read(u"FriendlyName", &value, nullptr)) && value.vt == VT_BSTR &&
                 std::u16string(value.bstrVal, SysStringLen(value.bstrVal)) == name;
    // The variant owns the string read into it and is cleared in each round, before the match
    // returns.
    VariantClear(&value);
    if (match) return moniker;
  }
  return nullptr;
}
