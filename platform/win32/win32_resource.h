// SPDX-License-Identifier: GPL-3.0-or-later
// Program resources (FindResourceA, SizeofResource, LoadResource,
// LockResource) over bytes embedded into the program when it is built.
//
// How a program gets a resource: its CMake rules include
// platform/win32/win32_resource.cmake and call
//
//   add_library(my_resources OBJECT)
//   win32_embed_resource(my_resources TYPE BIN ID 1016 FILE <path or $<TARGET_FILE:t>>
//                        [DEPENDS <target that builds the file>])
//   target_link_libraries(my_program PRIVATE my_resources)
//
// The file's bytes are assembled into the object library (read when it is
// built, so a file built by another target works), and a static initialiser
// enters them under (type, id) in the table below. The program must link the
// object library itself: objects of an object library reach only the target
// that links it directly, and a program that does not link it simply has no
// such resource.
//
// The resources are those of the program's own module, the one named by a
// null module handle. A handle from LoadLibraryA has none of its own. The
// bytes are read-only and live as long as the program; LoadResource and
// LockResource hand out pointers into them, nothing is to be freed. Every
// function may be called from any thread and none blocks.
#pragma once

#include "platform/win32/win32_module.h"
#include "platform/win32/win32_types.h"

struct HRSRC__;
using HRSRC = HRSRC__*;
using HGLOBAL = HANDLE;

// A numeric resource name or type, carried in a pointer whose high bits are 0.
inline LPSTR MAKEINTRESOURCEA(WORD id) { return reinterpret_cast<LPSTR>(static_cast<UINT_PTR>(id)); }
inline bool IS_INTRESOURCE(LPCSTR name) { return (reinterpret_cast<UINT_PTR>(name) >> 16) == 0; }

// Names and types are numbers (MAKEINTRESOURCEA, or a text "#1016") or texts,
// which compare without regard to the case of ASCII letters. Null when the
// program has no such resource or `module` is not null.
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
// Bytes of the resource; 0 for a null handle.
[[nodiscard]] DWORD SizeofResource(HMODULE module, HRSRC resource);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
// The first byte of the resource's data.
LPVOID LockResource(HGLOBAL data);

// Enters a resource of the program. Called by the code that
// win32_embed_resource generates, before main; `data` must outlive the
// program. A later entry under the same type and name replaces the earlier.
void RegisterEmbeddedResource(LPCSTR type, LPCSTR name, const void* data, DWORD size);
