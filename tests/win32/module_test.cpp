#include "platform/win32/win32_module.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

using AnswerFunction = int (*)();

TEST(Module, LoadsFindsExportsAndFrees) {
  HMODULE module = LoadLibraryA(TEST_MODULE_FILE);
  ASSERT_NE(module, nullptr);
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
  FreeLibrary(module);
}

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

}  // namespace
