// SPDX-License-Identifier: GPL-3.0-or-later
// Monikers, property bags and the system device enumerator.
//
// The enumerator lists, per category, the monikers that were added to it at
// run time with DevEnumAddMoniker, in the order added: the audio compressors
// are added by the FFmpeg part at start-up, and a test adds its own. The
// moniker list is process-wide and locked inside; every function and method
// here may be called from any thread.
#pragma once

#include "platform/com/com_memory.h"
#include "platform/com/com_variant.h"

// {0000000F-0000-0000-C000-000000000046}
inline constexpr IID IID_IMoniker = {0x0000000F, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {00000102-0000-0000-C000-000000000046}
inline constexpr IID IID_IEnumMoniker = {0x00000102, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {55272A00-42CB-11CE-8135-00AA004BB851}
inline constexpr IID IID_IPropertyBag = {0x55272A00, 0x42CB, 0x11CE, {0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};
// {29840822-5B84-11D0-BD3B-00A0C911CE86}
inline constexpr IID IID_ICreateDevEnum = {
    0x29840822, 0x5B84, 0x11D0, {0xBD, 0x3B, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};
// {62BE5D10-60EB-11D0-BD3B-00A0C911CE86}
inline constexpr CLSID CLSID_SystemDeviceEnum = {
    0x62BE5D10, 0x60EB, 0x11D0, {0xBD, 0x3B, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};

// Bind contexts and error logs are never used: callers pass null.
class IBindCtx;
class IErrorLog;

class IPropertyBag : public IUnknown {
 public:
  // Reads a property into `pVar`, which must be empty (VariantInit); the
  // caller clears it. A missing property gives E_INVALIDARG. A BSTR is given
  // as VT_BSTR whatever type `pVar` asked for.
  virtual HRESULT Read(LPCOLESTR pszPropName, VARIANT* pVar, IErrorLog* pErrorLog) = 0;
  virtual HRESULT Write(LPCOLESTR pszPropName, VARIANT* pVar) = 0;

 protected:
  ~IPropertyBag() = default;
};

class IMoniker : public IUnknown {
 public:
  // Creates the object that the moniker names (a device moniker: a new
  // instance of its class). `pbc` and `pmkToLeft` must be null.
  virtual HRESULT BindToObject(IBindCtx* pbc, IMoniker* pmkToLeft, REFIID riidResult, void** ppvResult) = 0;
  // Gives the moniker's storage; a device moniker gives its IPropertyBag.
  virtual HRESULT BindToStorage(IBindCtx* pbc, IMoniker* pmkToLeft, REFIID riid, void** ppvObj) = 0;
  // The display name in task memory, which the caller frees.
  virtual HRESULT GetDisplayName(IBindCtx* pbc, IMoniker* pmkToLeft, LPOLESTR* ppszDisplayName) = 0;

 protected:
  ~IMoniker() = default;
};

class IEnumMoniker : public IUnknown {
 public:
  // Gives up to `celt` monikers, each with a reference; S_OK when all
  // `celt` were given, S_FALSE when fewer.
  virtual HRESULT Next(ULONG celt, IMoniker** rgelt, ULONG* pceltFetched) = 0;
  virtual HRESULT Skip(ULONG celt) = 0;
  virtual HRESULT Reset() = 0;

 protected:
  ~IEnumMoniker() = default;
};

class ICreateDevEnum : public IUnknown {
 public:
  // Enumerates the category's monikers as they were listed when called. A
  // category without members gives S_FALSE and a null enumerator.
  virtual HRESULT CreateClassEnumerator(REFCLSID clsidDeviceClass, IEnumMoniker** ppEnumMoniker, DWORD dwFlags) = 0;

 protected:
  ~ICreateDevEnum() = default;
};

COM_INTERFACE_ID(IMoniker);
COM_INTERFACE_ID(IEnumMoniker);
COM_INTERFACE_ID(IPropertyBag);
COM_INTERFACE_ID(ICreateDevEnum);

// Lists `moniker` last in `category`; the list holds a reference until
// DevEnumRemoveMoniker with the cookie.
HRESULT DevEnumAddMoniker(REFCLSID category, IMoniker* moniker, DWORD* cookie);
// S_FALSE for a cookie that is not listed.
HRESULT DevEnumRemoveMoniker(DWORD cookie);

// A device moniker as the system enumerator gives them: its property bag
// holds "FriendlyName" (VT_BSTR) and "CLSID" (the class as "{...}" text),
// and BindToObject creates the class with CoCreateInstance.
HRESULT CreateDeviceMoniker(LPCOLESTR friendlyName, REFCLSID clsid, IMoniker** ppMoniker);
