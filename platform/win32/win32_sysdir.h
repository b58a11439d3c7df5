// GetSystemDirectoryA: the program's own folder for the modules it installs.
//
// On Linux this is a private per-user folder, $XDG_DATA_HOME/audiotools/system
// ($HOME/.local/share when XDG_DATA_HOME is unset or not absolute). The call
// creates it, and any missing parent, with mode 0700, and takes group and
// other rights off it when it already exists, since modules loaded from it
// run as the user. It refuses a folder that is a symbolic link or belongs to
// another user. May be called from any thread; blocks on the file system.
#pragma once

#include "platform/win32/win32_types.h"

// As published: the length of the path without its terminating null when it
// fits `size` characters; the size needed, null included, when it does not
// (the buffer is then untouched); 0 when the folder cannot be made ready.
UINT GetSystemDirectoryA(LPSTR buffer, UINT size);

// The size of the buffers that the system's code hands to path functions.
constexpr UINT MAX_PATH = 260;
