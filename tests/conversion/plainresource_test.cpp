// SPDX-License-Identifier: GPL-3.0-or-later
// WavDest installation in a program whose resource BIN 1016 is a module
// without DllRegisterServer: the program's own module is written and loaded,
// and lacking the entry point it gives 0 on every call.
#include <filesystem>

#include "InstallFixture.h"
#include "conversion/WavDestInstall.h"

namespace {

using WavDestWithoutEntryPoint = InstallFixture;

TEST_F(WavDestWithoutEntryPoint, ModuleWithoutDllRegisterServerGivesZeroOnEveryCall) {
  EXPECT_EQ(InstallWavDestFilter(), 0);
  EXPECT_EQ(InstallWavDestFilter(), 0);
  EXPECT_EQ(ReadFile(ModulePath()), ReadFile(PLAIN_MODULE_FILE));
  EXPECT_TRUE(Registrations().empty());
}

}  // namespace
