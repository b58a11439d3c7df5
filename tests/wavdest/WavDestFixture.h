// SPDX-License-Identifier: GPL-3.0-or-later
// The graph tests' fixture with wavdest.ax installed the way the converter
// installs it: loaded, DllRegisterServer called, unloaded again.
#pragma once

#include "tests/dshow/GraphFixture.h"

#include "platform/com/com_moniker.h"
#include "platform/com/com_registry.h"
#include "wavdest/wavdest_uuids.h"

#include <dlfcn.h>

#include <string>

class WavDestFixture : public GraphFixture {
 protected:
  void SetUp() override {
    GraphFixture::SetUp();
    void* module = ::dlopen(WAVDEST_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << ::dlerror();
    auto registerServer = reinterpret_cast<LPFNREGISTERSERVER>(::dlsym(module, "DllRegisterServer"));
    ASSERT_NE(registerServer, nullptr);
    EXPECT_EQ(registerServer(), S_OK);
    ::dlclose(module);
  }
  void TearDown() override {
    GraphFixture::TearDown();
    CoFreeUnusedLibrariesEx(0, 0);
  }

  // The moniker of the compressor with this friendly name, or null.
  static ComPtr<IMoniker> FindCompressor(const std::u16string& name);
};
