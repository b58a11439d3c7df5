// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/win32_module.h"
#include "tests/support/TemporaryFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/posix/UniqueFd.h"

namespace {

using AnswerFunction = int (*)();

TEST(Module, LoadsFindsExportsAndFrees) {
  HMODULE module = LoadLibraryA(TEST_MODULE_FILE);
  ASSERT_NE(module, nullptr);
  // The export comes back as an untyped address; the cast must match the real signature, here no
  // arguments and an int result.
  auto answer = reinterpret_cast<AnswerFunction>(GetProcAddress(module, "TestModuleAnswer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_NE(GetProcAddress(module, "TestModuleCounter"), nullptr);
  EXPECT_EQ(GetProcAddress(module, "DllRegisterServer"), nullptr);
  EXPECT_TRUE(FreeLibrary(module));
}

TEST(Module, LoadingTwiceSharesTheModuleUntilTheLastFree) {
  HMODULE first = LoadLibraryA(TEST_MODULE_FILE);
  HMODULE second = LoadLibraryA(TEST_MODULE_FILE);
  ASSERT_NE(first, nullptr);
  // Both loads give the same handle, yet each counts and needs its own FreeLibrary.
  ASSERT_EQ(first, second);
  auto* counter = reinterpret_cast<int*>(GetProcAddress(first, "TestModuleCounter"));
  *counter = 5;
  EXPECT_TRUE(FreeLibrary(first));
  // Still loaded through the second handle: its state is kept.
  EXPECT_EQ(*reinterpret_cast<int*>(GetProcAddress(second, "TestModuleCounter")), 5);
  EXPECT_TRUE(FreeLibrary(second));
}

TEST(Module, MissingOrUnloadableFilesGiveNull) {
  TemporaryFolder temporary;
  const std::filesystem::path& folder = temporary.Root();
  std::filesystem::path text = folder / "not_a_module.ax";
  // The temporary stream is closed at the end of the statement, so the text is on disk before the
  // load.
  std::ofstream(text) << "this is not a shared object";
  std::filesystem::path empty = folder / "empty.ax";
  std::ofstream{empty};

  EXPECT_EQ(LoadLibraryA((folder / "missing.ax").c_str()), nullptr);
  EXPECT_EQ(LoadLibraryA(text.c_str()), nullptr);
  EXPECT_EQ(LoadLibraryA(empty.c_str()), nullptr);
  EXPECT_EQ(LoadLibraryA(folder.c_str()), nullptr);
  EXPECT_EQ(LoadLibraryA(""), nullptr);
  EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
}

TEST(Module, NullHandlesAreRefused) {
  EXPECT_EQ(GetProcAddress(nullptr, "TestModuleAnswer"), nullptr);
  EXPECT_FALSE(FreeLibrary(nullptr));
  HMODULE module = LoadLibraryA(TEST_MODULE_FILE);
  EXPECT_EQ(GetProcAddress(module, nullptr), nullptr);
  EXPECT_TRUE(FreeLibrary(module));
}

// The counter is set to 9 in an inner scope whose end must free the last handle. Had the module
// stayed loaded, the second load would share it and still read 9.
TEST(Module, UniqueModuleFreesItsHandle) {
  {
    UniqueModule module(LoadLibraryA(TEST_MODULE_FILE));
    ASSERT_TRUE(module);
    *reinterpret_cast<int*>(GetProcAddress(module.get(), "TestModuleCounter")) = 9;
  }
  // Unloaded in between: the variable starts again from its initial value.
  UniqueModule again(LoadLibraryA(TEST_MODULE_FILE));
  EXPECT_EQ(*reinterpret_cast<int*>(GetProcAddress(again.get(), "TestModuleCounter")), 0);
}

// A folder of its own for the tests that copy modules, removed afterwards.
class ModuleFromDescriptor : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X in the string itself, so the pattern holds the folder's real name
    // afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "win32_module_fd_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_folder = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(m_folder); }

  // A copy of `module` under `name`, open for reading.
  UniqueFd OpenCopy(const char* module, const char* name) const {
    std::filesystem::copy_file(module, m_folder / name, std::filesystem::copy_options::overwrite_existing);
    return UniqueFd(::open((m_folder / name).c_str(), O_RDONLY | O_CLOEXEC));
  }
  // Gives -1 when the export is absent, which neither module returns, so a failed lookup reads as
  // a wrong answer and not as a crash.
  static int Answer(HMODULE module) {
    auto answer = reinterpret_cast<AnswerFunction>(GetProcAddress(module, "TestModuleAnswer"));
    return answer ? answer() : -1;
  }

  std::filesystem::path m_folder;
};

// The file loaded is the one that was opened, though its name names
// something else by the time it is loaded.
TEST_F(ModuleFromDescriptor, LoadsTheFileThatWasOpenedWhateverItsNameNamesNow) {
  UniqueFd opened = OpenCopy(TEST_MODULE_FILE, "module.so");
  ASSERT_TRUE(opened);
  std::ofstream(m_folder / "planted.so") << "not the module that was checked";
  // The rename puts a text file under the name module.so. The descriptor still refers to the copy
  // opened before, so a load that went back to the name would fail.
  std::filesystem::rename(m_folder / "planted.so", m_folder / "module.so");
  UniqueModule module(LoadLibraryFromDescriptor(opened.Get()));
  ASSERT_TRUE(module);
  EXPECT_EQ(Answer(module.get()), 42);
}

// The loader knows a module by the name it was loaded under; a descriptor
// number used again for another file still loads that file.
TEST_F(ModuleFromDescriptor, DescriptorNumberUsedAgainLoadsTheNewFile) {
  UniqueFd first = OpenCopy(TEST_MODULE_FILE, "first.so");
  ASSERT_TRUE(first);
  const int number = first.Get();
  UniqueModule firstModule(LoadLibraryFromDescriptor(number));
  ASSERT_TRUE(firstModule);
  // Frees the number while firstModule stays loaded. POSIX gives the lowest free number to the
  // next open, which is how the second file comes to have it.
  first.Reset();
  UniqueFd second = OpenCopy(OTHER_TEST_MODULE_FILE, "second.so");
  // Fatal, since with another number the test would pass without trying the case it is for.
  ASSERT_EQ(second.Get(), number) << "the test needs the number used again";
  UniqueModule secondModule(LoadLibraryFromDescriptor(second.Get()));
  ASSERT_TRUE(secondModule);
  EXPECT_NE(secondModule.get(), firstModule.get());
  // 43 comes from the other module. A loader that went by the number alone would hand back the
  // first one, answering 42.
  EXPECT_EQ(Answer(secondModule.get()), 43);
  EXPECT_EQ(Answer(firstModule.get()), 42);

  // The same file through another descriptor is the module already loaded.
  UniqueFd again(::open((m_folder / "first.so").c_str(), O_RDONLY | O_CLOEXEC));
  UniqueModule shared(LoadLibraryFromDescriptor(again.Get()));
  EXPECT_EQ(shared.get(), firstModule.get());
}

TEST_F(ModuleFromDescriptor, DescriptorsOfNoModuleGiveNull) {
  std::ofstream(m_folder / "text.so") << "this is not a shared object";
  UniqueFd text(::open((m_folder / "text.so").c_str(), O_RDONLY | O_CLOEXEC));
  EXPECT_EQ(LoadLibraryFromDescriptor(text.Get()), nullptr);
  // A folder opens without error, so the refusal has to come from the load itself.
  UniqueFd folder(::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  EXPECT_EQ(LoadLibraryFromDescriptor(folder.Get()), nullptr);
  EXPECT_EQ(LoadLibraryFromDescriptor(-1), nullptr);
}

}  // namespace
