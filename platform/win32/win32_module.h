// SPDX-License-Identifier: GPL-3.0-or-later
// Modules (LoadLibraryA, GetProcAddress, FreeLibrary) over the dynamic
// loader (dlopen, dlsym, dlclose).
//
// A module handle belongs to whoever loaded it and is given back with
// FreeLibrary; loading the same file again counts up, as on Windows, and the
// file leaves the process when the last handle is freed. Every function may be
// called from any thread; LoadLibraryA blocks while the loader maps the file
// and runs its constructors.
#pragma once

#include <memory>
#include <type_traits>

#include "platform/win32/win32_types.h"

struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
// An exported function, to be cast to its real type by the caller. Windows
// declares it returning INT_PTR; void() is the one function type that the
// compiler lets be cast to any other without a warning.
using FARPROC = void (*)();

// Loads the shared object at `fileName` with every symbol bound at once, so
// that a module missing one of its own imports fails here rather than when a
// function is called. A name without a slash is searched for as dlopen does.
// Gives null when the file is missing or is not a loadable module.
HMODULE LoadLibraryA(LPCSTR fileName);

// Loads the shared object open at `fd` (any descriptor of it; it stays the
// caller's) through /proc/self/fd, so that the file loaded is the one the
// caller opened and checked, whatever its name names by now. Otherwise as
// LoadLibraryA.
HMODULE LoadLibraryFromDescriptor(int fd);

// The exported function or variable `procName` of `module`, null when the
// module has no such export or the handle is null.
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);

// Gives back a handle of LoadLibraryA. TRUE when the loader accepted it.
[[nodiscard]] BOOL FreeLibrary(HMODULE module);

// Owns one module handle and frees it when it goes.
struct FreeLibraryDeleter {
  // An owner that lets go has no one to tell that the loader refused.
  void operator()(HMODULE module) const { static_cast<void>(FreeLibrary(module)); }
};
using UniqueModule = std::unique_ptr<std::remove_pointer_t<HMODULE>, FreeLibraryDeleter>;
