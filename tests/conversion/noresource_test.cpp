// SPDX-License-Identifier: GPL-3.0-or-later
// WavDest installation in a program without the resource BIN 1016.
#include <filesystem>

#include "InstallFixture.h"
#include "conversion/WavDestInstall.h"

namespace fs = std::filesystem;

namespace {

using WavDestWithoutResource = InstallFixture;

TEST_F(WavDestWithoutResource, MissingModuleGivesZeroOnEveryCall) {
  EXPECT_EQ(InstallWavDestFilter(), 0);
  EXPECT_EQ(InstallWavDestFilter(), 0);
  EXPECT_FALSE(fs::exists(ModulePath()));
  EXPECT_TRUE(fs::is_empty(SystemFolder()));
  EXPECT_EQ(ExtractResourceToFile(kWavDestResourceId, (m_root / "x.ax").c_str()), 0);
  EXPECT_FALSE(fs::exists(m_root / "x.ax"));
}

// Without the program's own module nothing tells a module that belongs
// there from one that was put there: none is loaded, and the file stays.
TEST_F(WavDestWithoutResource, ModuleAlreadyThereIsNotLoaded) {
  PlaceModule(REGISTER_MODULE_FILE);
  EXPECT_EQ(InstallWavDestFilter(), 0);
  EXPECT_TRUE(Registrations().empty());
  EXPECT_EQ(ReadFile(ModulePath()), ReadFile(REGISTER_MODULE_FILE));
}

}  // namespace
