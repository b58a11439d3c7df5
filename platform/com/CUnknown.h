// SPDX-License-Identifier: GPL-3.0-or-later
// The reference counting and QueryInterface plumbing of the layer's objects,
// and the class factory that creates them.
//
// Header-only, so that every module that builds objects (libcom, the
// programs, wavdest.ax) has its own count of live objects: a module's
// DllCanUnloadNow asks its own count, and tests compare ObjectsAlive() before
// and after to prove that every object created was released. A module that
// must keep its count to itself is built with hidden visibility.
#pragma once

#include "platform/com/com_base.h"

#include <atomic>
#include <new>
#include <tuple>

class CUnknown {
 public:
  CUnknown() { s_liveObjects.fetch_add(1, std::memory_order_relaxed); }
  CUnknown(const CUnknown&) = delete;
  CUnknown& operator=(const CUnknown&) = delete;
  virtual ~CUnknown() { s_liveObjects.fetch_sub(1, std::memory_order_relaxed); }

  // Objects of this module not yet destroyed.
  static LONG ObjectsAlive() { return s_liveObjects.load(std::memory_order_relaxed); }
  // LockServer counts of this module's class factories.
  static std::atomic<LONG>& ServerLocks() { return s_serverLocks; }

 protected:
  ULONG AddRefImpl() { return m_refs.fetch_add(1, std::memory_order_relaxed) + 1; }
  ULONG ReleaseImpl() {
    ULONG left = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

  // Answers IID_IUnknown and `Interfaces...` by static_cast of this; a
  // derived class asks this first and then its extra interfaces.
  template <typename Self, typename... Interfaces>
  static HRESULT QueryInterfaces(Self* self, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    using First = std::tuple_element_t<0, std::tuple<Interfaces...>>;
    if (riid == IID_IUnknown) {
      *ppv = static_cast<IUnknown*>(static_cast<First*>(self));
    } else {
      ((riid == InterfaceId<Interfaces>::value && !*ppv ? (*ppv = static_cast<Interfaces*>(self), 0) : 0), ...);
    }
    if (!*ppv) return E_NOINTERFACE;
    static_cast<IUnknown*>(static_cast<First*>(self))->AddRef();
    return S_OK;
  }

 private:
  std::atomic<ULONG> m_refs{1};
  inline static std::atomic<LONG> s_liveObjects{0};
  inline static std::atomic<LONG> s_serverLocks{0};
};

// Declares the IUnknown methods of a class built on CUnknown that implements
// the listed interfaces (the first is the identity one).
#define COM_UNKNOWN_METHODS(Self, ...)                                    \
  HRESULT QueryInterface(REFIID riid, void** ppv) override {              \
    return CUnknown::QueryInterfaces<Self, __VA_ARGS__>(this, riid, ppv); \
  }                                                                       \
  ULONG AddRef() override { return AddRefImpl(); }                        \
  ULONG Release() override { return ReleaseImpl(); }

// A class factory whose objects come from a function of the module, given
// an argument of the registration's own (a family of classes that differ
// only in a parameter, such as the compressors, shares one maker).
class CMakerClassFactory : public CUnknown, public IClassFactory {
 public:
  // Makes a new object with one reference, or null when out of memory.
  using Maker = IUnknown* (*)(const void* argument);

  CMakerClassFactory(Maker maker, const void* argument) : m_maker(maker), m_argument(argument) {}

  COM_UNKNOWN_METHODS(CMakerClassFactory, IClassFactory)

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

// A class factory for `T`, which must be default-constructible and built on
// CUnknown; new objects start with one reference.
template <typename T>
class CClassFactory final : public CMakerClassFactory {
 public:
  CClassFactory() : CMakerClassFactory(&Make, nullptr) {}

 private:
  static IUnknown* Make(const void*) {
    T* object = new (std::nothrow) T();
    if (!object) return nullptr;
    void* unknown = nullptr;
    object->QueryInterface(IID_IUnknown, &unknown);  // the identity, with a reference of its own
    object->Release();
    return static_cast<IUnknown*>(unknown);
  }
};
