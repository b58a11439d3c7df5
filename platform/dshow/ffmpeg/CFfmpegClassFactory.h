// The class object of an FFmpeg filter class: creates a new filter with the
// function it was given (the compressors differ only in their kind).
#pragma once

#include "platform/com/CUnknown.h"

class CFfmpegClassFactory final : public CUnknown, public IClassFactory {
 public:
  // Makes a new object with one reference, or null when out of memory.
  using Maker = IUnknown* (*)(const void* argument);

  CFfmpegClassFactory(Maker maker, const void* argument) : m_maker(maker), m_argument(argument) {}

  COM_UNKNOWN_METHODS(CFfmpegClassFactory, IClassFactory)

  HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (pUnkOuter) return CLASS_E_NOAGGREGATION;
    IUnknown* object = m_maker(m_argument);
    if (!object) return E_OUTOFMEMORY;
    HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
  }
  HRESULT LockServer(BOOL fLock) override {
    if (fLock)
      ServerLocks().fetch_add(1);
    else
      ServerLocks().fetch_sub(1);
    return S_OK;
  }

 private:
  Maker m_maker;
  const void* m_argument;
};
