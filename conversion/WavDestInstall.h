// Installation of the WavDest filter module.
//
// wavdest.ax lives in the system folder (GetSystemDirectoryA). When it is
// missing it is written there from the program's resource "BIN" 1016; then
// it is loaded, its DllRegisterServer is called so that the layer's COM
// registry knows the WavDest class, and it is unloaded again. Nothing is
// remembered between calls. Called on the thread that uses COM; blocks on
// the file system and on the module's registration code.
#pragma once

// The resource that holds the module.
constexpr int kWavDestResourceId = 1016;

// 1 when the module file was present or written and its DllRegisterServer
// was called (whatever that returned), else 0.
int InstallWavDestFilter();

// Writes the program's resource ("BIN", `resourceId`) to `path`. 1 when the
// whole resource was written. The bytes go to a new file beside `path` that
// replaces it only when complete, so a failed write leaves nothing behind
// for a later call to find.
int ExtractResourceToFile(int resourceId, const char* path);
