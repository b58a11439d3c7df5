// SPDX-License-Identifier: GPL-3.0-or-later
// A loadable module that is no COM server: no Dll* exports at all.
extern "C" __attribute__((visibility("default"))) int NotAComServer() { return 7; }
