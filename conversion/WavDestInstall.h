// SPDX-License-Identifier: GPL-3.0-or-later
// Installation of the WavDest filter module.
//
// wavdest.ax lives in the system folder (OpenSystemFolder), which is opened
// once and used only through its descriptor. The module there is loaded
// only when it is the program's own: a regular file of the user's that no
// one else may write, holding exactly the program's resource "BIN" 1016.
// Anything else there (missing, empty, an older build, another user's file,
// one that others may write) is replaced by the resource, atomically, before
// it is loaded. The checked file is loaded through its open descriptor and
// its DllRegisterServer is called through CoCallRegisterServer, so the COM
// registry serves the WavDest class from that very module and never looks
// the file up by name again. Without the resource nothing can be checked and
// nothing is loaded. Called on the thread that uses COM; blocks on the file
// system and on the module's registration code.
#pragma once

// The resource that holds the module.
constexpr int kWavDestResourceId = 1016;

// 1 when the module in the system folder is the program's own (found or
// written) and its DllRegisterServer was called (whatever that returned),
// else 0.
[[nodiscard]] int InstallWavDestFilter();

// Writes the program's resource ("BIN", `resourceId`) to `path`. 1 when the
// whole resource was written. The bytes go to a new file beside `path` that
// replaces it only when complete and synced, so a failed write leaves
// nothing behind for a later call to find.
[[nodiscard]] int ExtractResourceToFile(int resourceId, const char* path);
