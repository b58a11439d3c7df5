// SPDX-License-Identifier: GPL-3.0-or-later
// A loadable module without DllRegisterServer.
extern "C" __attribute__((visibility("default"))) int PlainModuleFunction() { return 1; }
