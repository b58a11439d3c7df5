// SPDX-License-Identifier: GPL-3.0-or-later
// COM start-up, the class registry and object creation.
//
// One registry per process. It lives in the shared library libcom.so, the
// process's COM runtime, as ole32 does on Windows: the programs, the tests and
// every in-process server module (wavdest.ax) link it dynamically, so the
// loader maps it once and a module's DllRegisterServer writes into the same
// table that the host's CoCreateInstance reads. Modules reach it only through
// these functions; nothing of the host crosses into a module but COM
// interfaces.
//
// A CLSID is found, in this order:
//  1. the latest class object registered for it with CoRegisterClassObject
//     and not yet revoked (revoking uncovers an earlier registration, so a
//     test can put a scripted class over a real one and take it away again);
//  2. its in-process server entry, written by a module's DllRegisterServer
//     with CoRegisterInprocServer, whose class object DllGetClassObject
//     gives. An entry written while CoCallRegisterServer runs the module's
//     DllRegisterServer is served by that module as it is loaded, which
//     stays loaded as long as the entry: its path is never looked up again,
//     so a file put under that name afterwards is never run. Any other
//     entry's module is loaded by its path with dlopen (once; it stays
//     loaded until CoFreeUnusedLibrariesEx unloads it).
//
// Every function may be called from any thread; the registry is locked
// inside, and no lock is held while a factory, DllGetClassObject or
// DllCanUnloadNow runs. CoCreateInstance and CoGetClassObject need COM
// initialised on the calling thread.
#pragma once

#include "platform/com/com_base.h"
#include "platform/win32/win32_module.h"

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
constexpr DWORD CLSCTX_ALL = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;

constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

constexpr DWORD REGCLS_SINGLEUSE = 0;
constexpr DWORD REGCLS_MULTIPLEUSE = 1;

// Counts per thread. The first call on a thread gives S_OK, later ones
// S_FALSE; a later call asking another apartment model gives
// RPC_E_CHANGED_MODE and does not count. `pvReserved` must be null.
HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
// Undoes one successful CoInitializeEx of this thread; the thread's last one
// also frees the modules that can be unloaded (CoFreeUnusedLibraries).
void CoUninitialize();

// Creates an object of class `rclsid` through its class object. Only
// in-process classes exist: a context without CLSCTX_INPROC_SERVER gives
// REGDB_E_CLASSNOTREG. On failure *ppv is null.
HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv);
HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID pvReserved, REFIID riid, LPVOID* ppv);

// Registers a class object (normally an IClassFactory) under `rclsid`; the
// registry holds a reference until CoRevokeClassObject with the cookie.
// The flags are accepted and every registration serves many objects.
HRESULT CoRegisterClassObject(REFCLSID rclsid, LPUNKNOWN pUnk, DWORD dwClsContext, DWORD flags, LPDWORD lpdwRegister);
HRESULT CoRevokeClassObject(DWORD dwRegister);

// The InprocServer32 entry of a class: the module file that serves it.
// Registering again replaces the path; the entry lasts for the process.
HRESULT CoRegisterInprocServer(REFCLSID rclsid, LPCSTR modulePath);
// Removes the entry; S_FALSE when there was none.
HRESULT CoUnregisterInprocServer(REFCLSID rclsid);

// Unloads the modules that have been unused for `dwUnloadDelay`
// milliseconds (INFINITE: ten minutes): a call whose DllCanUnloadNow gives
// S_OK makes a module a candidate, and a later call at least the delay after
// unloads it, unless a class object of it was asked for meanwhile (which
// makes it wait again). A module's count drops before the thread that
// dropped it has left the module's code, so only a caller that knows no
// thread is inside the module may pass 0, which unloads at once.
// `dwReserved` must be 0.
void CoFreeUnusedLibrariesEx(DWORD dwUnloadDelay, DWORD dwReserved);
// CoFreeUnusedLibrariesEx(INFINITE, 0).
void CoFreeUnusedLibraries();

// The exports of an in-process server module.
using LPFNGETCLASSOBJECT = HRESULT (*)(REFCLSID rclsid, REFIID riid, LPVOID* ppv);
using LPFNCANUNLOADNOW = HRESULT (*)();
using LPFNREGISTERSERVER = HRESULT (*)();

// Calls `registerServer`, the DllRegisterServer of the loaded `module`, and
// gives its result; every entry that it writes on this thread meanwhile is
// served by `module` itself (see above). The registry keeps a reference of
// its own to `module`. E_INVALIDARG for a null module or function.
HRESULT CoCallRegisterServer(HMODULE module, LPFNREGISTERSERVER registerServer);
