// SPDX-License-Identifier: GPL-3.0-or-later
// A scripted COM class for the tests: counts every object it creates and
// destroys, so a test can prove that each reference was released.
#pragma once

#include "platform/com/CUnknown.h"
#include "platform/com/ComPtr.h"
#include "platform/com/com_moniker.h"
#include "platform/com/com_registry.h"

#include <atomic>

// {9E3C1A52-4F0B-4D6B-8C1E-5A7B2D9F0E11}: an interface only the scripted class has.
inline constexpr IID IID_IScripted = {0x9E3C1A52, 0x4F0B, 0x4D6B, {0x8C, 0x1E, 0x5A, 0x7B, 0x2D, 0x9F, 0x0E, 0x11}};

class IScripted : public IUnknown {
 public:
  virtual int Tag() = 0;

 protected:
  ~IScripted() = default;
};
COM_INTERFACE_ID(IScripted);

struct ScriptedCounts {
  static inline std::atomic<int> created = 0;
  static inline std::atomic<int> destroyed = 0;
  static int Alive() { return created - destroyed; }
};

template <int kTag>
class CScripted final : public CUnknown, public IScripted, public IPropertyBag {
 public:
  CScripted() { ++ScriptedCounts::created; }
  ~CScripted() override { ++ScriptedCounts::destroyed; }

  COM_UNKNOWN_METHODS(CScripted, IScripted, IPropertyBag)

  int Tag() override { return kTag; }
  HRESULT Read(LPCOLESTR, VARIANT*, IErrorLog*) override { return E_INVALIDARG; }
  HRESULT Write(LPCOLESTR, VARIANT*) override { return E_NOTIMPL; }
};

// Registers a class factory for the scope of a test.
class ScopedClass {
 public:
  ScopedClass(const CLSID& clsid, IClassFactory* factory) {
    m_hr = CoRegisterClassObject(clsid, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &m_cookie);
  }
  ~ScopedClass() {
    if (SUCCEEDED(m_hr)) CoRevokeClassObject(m_cookie);
  }
  HRESULT Result() const { return m_hr; }

 private:
  HRESULT m_hr;
  DWORD m_cookie = 0;
};

template <typename T>
ComPtr<IClassFactory> FactoryFor() {
  return ComPtr<IClassFactory>::Attach(new CClassFactory<T>);
}
