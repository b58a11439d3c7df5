// SPDX-License-Identifier: GPL-3.0-or-later
// GetSystemDirectoryA: the program's own folder for the modules it installs.
//
// On Linux this is a private per-user folder, $XDG_DATA_HOME/audiotools/system
// ($HOME/.local/share when XDG_DATA_HOME is unset or not absolute). Modules
// loaded from it run as the user, so it is opened as OpenSafeFolder says:
// walked from "/" without following links, every folder on the way the
// user's or root's and writable by no one else, missing ones made with mode
// 0700. A refused folder is not used, and the user is told on stderr which
// folder and why, once per process and reason (whatever AUDIOTOOLS_DEBUG
// says: without it the converter would only stop converting). May be called
// from any thread; blocks on the file system.
#pragma once

#include "platform/posix/UniqueFd.h"
#include "platform/win32/win32_types.h"

#include <optional>
#include <string>

// As published: the length of the path without its terminating null when it
// fits `size` characters; the size needed, null included, when it does not
// (the buffer is then untouched); 0 when the folder cannot be made ready.
[[nodiscard]] UINT GetSystemDirectoryA(LPSTR buffer, UINT size);

// The size of the buffers that the system's code hands to path functions.
constexpr UINT MAX_PATH = 260;

// The system folder, open: files are made, checked and loaded through the
// descriptor (O_PATH), never by a later lookup of the path, which another
// folder could answer by then.
struct SystemFolder {
  std::string path;
  UniqueFd descriptor;
};
// The folder ready for use, or nullopt as GetSystemDirectoryA gives 0.
std::optional<SystemFolder> OpenSystemFolder();
