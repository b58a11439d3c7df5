// SPDX-License-Identifier: GPL-3.0-or-later
#include "ComApartment.h"
#include "ModuleClass.h"
#include "ScriptedObject.h"

#include "platform/com/com_registry.h"
#include "tests/support/TemporaryFolder.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/UniqueFd.h"

namespace {

bool IsLoaded(const char* path) {
  void* handle = ::dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  if (handle) ::dlclose(handle);
  return handle != nullptr;
}

// Whether the process maps a file that was at `path` (and may since have
// been replaced), as /proc/self/maps names it.
bool IsMapped(const std::filesystem::path& path) {
  std::ifstream maps("/proc/self/maps");
  const std::string text{std::istreambuf_iterator<char>(maps), std::istreambuf_iterator<char>()};
  return text.find(" " + path.string() + "\n") != std::string::npos ||
         text.find(" " + path.string() + " (deleted)\n") != std::string::npos;
}

class ModuleLoading : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(m_com.Result())); }
  void TearDown() override { CoUnregisterInprocServer(CLSID_ModuleClass); }

  // Registers the test server as the installer does, leaving it unloaded.
  static void RegisterTestServer() {
    void* handle = ::dlopen(TEST_SERVER_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    auto registerServer = reinterpret_cast<LPFNREGISTERSERVER>(::dlsym(handle, "DllRegisterServer"));
    ASSERT_NE(registerServer, nullptr);
    EXPECT_EQ(registerServer(), S_OK);
    ::dlclose(handle);  // the entry stays
  }

  ComApartment m_com;
};

TEST_F(ModuleLoading, RegisteredModuleServesItsClassAndUnloadsWhenUnused) {
  ASSERT_FALSE(IsLoaded(TEST_SERVER_MODULE));
  RegisterTestServer();
  ASSERT_FALSE(IsLoaded(TEST_SERVER_MODULE));

  int hostObjects = CUnknown::ObjectsAlive();
  ComPtr<IScripted> scripted;
  ASSERT_EQ(CoCreateInstance(CLSID_ModuleClass, nullptr, CLSCTX_INPROC_SERVER, IID_IScripted,
                             scripted.ReleaseAndGetVoidAddress()),
            S_OK);
  EXPECT_EQ(scripted->Tag(), 42);
  EXPECT_TRUE(IsLoaded(TEST_SERVER_MODULE));
  // The module counts its objects apart from the host's.
  EXPECT_EQ(CUnknown::ObjectsAlive(), hostObjects);

  CoFreeUnusedLibrariesEx(0, 0);
  EXPECT_TRUE(IsLoaded(TEST_SERVER_MODULE)) << "unloaded while an object of it lives";
  scripted = nullptr;
  CoFreeUnusedLibrariesEx(0, 0);
  EXPECT_FALSE(IsLoaded(TEST_SERVER_MODULE));

  // Loaded again on demand.
  ASSERT_EQ(CoCreateInstance(CLSID_ModuleClass, nullptr, CLSCTX_INPROC_SERVER, IID_IScripted,
                             scripted.ReleaseAndGetVoidAddress()),
            S_OK);
  scripted = nullptr;
  CoFreeUnusedLibrariesEx(0, 0);
}

TEST_F(ModuleLoading, ThreadsThatLeaveCOMNeverUnloadAModuleAnotherThreadIsUsing) {
  // Each thread's last CoUninitialize frees the unused modules while the
  // others are creating objects of the same one: an unload between another
  // thread's DllGetClassObject and its use of the class object, or while a
  // thread is still returning from the Release that dropped the module's
  // last object, would run unmapped code.
  RegisterTestServer();
  constexpr int kThreads = 8;
  constexpr int kRounds = 3000;
  std::vector<std::thread> threads;
  std::vector<int> served(kThreads, 0);
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&served, t] {
      for (int round = 0; round < kRounds; ++round) {
        ComApartment com;
        ComPtr<IScripted> scripted;
        if (SUCCEEDED(CoCreateInstance(CLSID_ModuleClass, nullptr, CLSCTX_INPROC_SERVER, IID_IScripted,
                                       scripted.ReleaseAndGetVoidAddress())) &&
            scripted->Tag() == 42)
          ++served[static_cast<std::size_t>(t)];
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(served, std::vector<int>(kThreads, kRounds));
  CoFreeUnusedLibrariesEx(0, 0);
  EXPECT_FALSE(IsLoaded(TEST_SERVER_MODULE));
}

TEST_F(ModuleLoading, AnUnusedModuleIsUnloadedOnlyOnceItHasBeenUnusedForTheDelay) {
  RegisterTestServer();
  const auto useOnce = [] {
    ComPtr<IScripted> scripted;
    ASSERT_EQ(CoCreateInstance(CLSID_ModuleClass, nullptr, CLSCTX_INPROC_SERVER, IID_IScripted,
                               scripted.ReleaseAndGetVoidAddress()),
              S_OK);
  };
  const auto longerThan = [](DWORD milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2 * milliseconds));
  };
  constexpr DWORD kDelay = 10;

  useOnce();
  CoFreeUnusedLibraries();
  CoFreeUnusedLibraries();
  EXPECT_TRUE(IsLoaded(TEST_SERVER_MODULE)) << "unloaded before the default delay";
  longerThan(kDelay);
  CoFreeUnusedLibrariesEx(kDelay, 0);
  EXPECT_FALSE(IsLoaded(TEST_SERVER_MODULE)) << "unused since the first call, longer than the delay";

  useOnce();
  CoFreeUnusedLibraries();
  longerThan(kDelay);
  useOnce();
  CoFreeUnusedLibrariesEx(kDelay, 0);
  EXPECT_TRUE(IsLoaded(TEST_SERVER_MODULE)) << "a use after the module became a candidate starts its wait again";
  longerThan(kDelay);
  CoFreeUnusedLibrariesEx(kDelay, 0);
  EXPECT_FALSE(IsLoaded(TEST_SERVER_MODULE));
}

TEST_F(ModuleLoading, FilesThatAreNoServerGiveClearResults) {
  TemporaryFolder temporary;
  const std::filesystem::path& folder = temporary.Root();
  std::filesystem::path text = folder / "not_a_module.ax";
  std::ofstream(text) << "this is not a shared object\n";

  void* bare = ::dlopen(TEST_BARE_MODULE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(::dlsym(bare, "DllRegisterServer"), nullptr) << "the bare module must lack the export";
  ::dlclose(bare);

  struct Case {
    const char* what;
    std::string path;
    HRESULT expected;
  } cases[] = {
      {"a module without DllGetClassObject", TEST_BARE_MODULE, CO_E_ERRORINDLL},
      {"a file that is not a loadable module", text.string(), CO_E_ERRORINDLL},
      {"a missing file", (folder / "missing.ax").string(), CO_E_DLLNOTFOUND},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(CoRegisterInprocServer(CLSID_ModuleClass, c.path.c_str()), S_OK);
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(CLSID_ModuleClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object), c.expected)
        << c.what;
    EXPECT_EQ(object, nullptr) << c.what;
  }
  EXPECT_EQ(CoUnregisterInprocServer(CLSID_ModuleClass), S_OK);
  EXPECT_EQ(CoUnregisterInprocServer(CLSID_ModuleClass), S_FALSE);
}

// Registered through CoCallRegisterServer, the entry is served by the module
// that wrote it, loaded from its descriptor: a file put under its name
// afterwards is never loaded, and the module stays as long as the entry.
TEST_F(ModuleLoading, ModuleThatRegisteredThroughTheRegistryServesItsClassWhateverItsNameNamesNow) {
  TemporaryFolder folder;
  const std::filesystem::path server = folder / "server.ax";
  std::filesystem::copy_file(TEST_SERVER_MODULE, server);
  {
    UniqueFd file(::open(server.c_str(), O_RDONLY | O_CLOEXEC));
    UniqueModule module(LoadLibraryFromDescriptor(file.Get()));
    ASSERT_TRUE(module);
    auto registerServer = reinterpret_cast<LPFNREGISTERSERVER>(GetProcAddress(module.get(), "DllRegisterServer"));
    ASSERT_NE(registerServer, nullptr);
    EXPECT_EQ(CoCallRegisterServer(module.get(), registerServer), S_OK);
  }
  // The module named its path as the loader knew it, a descriptor that is
  // closed by now; and the file under its real name is replaced.
  std::ofstream(folder / "planted.ax") << "not the module that registered";
  std::filesystem::rename(folder / "planted.ax", server);
  EXPECT_TRUE(IsMapped(server));

  for (int round = 0; round < 2; ++round) {
    ComPtr<IScripted> scripted;
    ASSERT_EQ(CoCreateInstance(CLSID_ModuleClass, nullptr, CLSCTX_INPROC_SERVER, IID_IScripted,
                               scripted.ReleaseAndGetVoidAddress()),
              S_OK);
    EXPECT_EQ(scripted->Tag(), 42);
    scripted = nullptr;
    CoFreeUnusedLibrariesEx(0, 0);
    EXPECT_TRUE(IsMapped(server)) << "unloaded while its entry lasts";
  }

  EXPECT_EQ(CoUnregisterInprocServer(CLSID_ModuleClass), S_OK);
  CoFreeUnusedLibrariesEx(0, 0);
  EXPECT_FALSE(IsMapped(server));
}

TEST_F(ModuleLoading, CallRegisterServerNeedsAModuleAndItsFunction) {
  UniqueModule module(LoadLibraryA(TEST_SERVER_MODULE));
  ASSERT_TRUE(module);
  auto registerServer = reinterpret_cast<LPFNREGISTERSERVER>(GetProcAddress(module.get(), "DllRegisterServer"));
  EXPECT_EQ(CoCallRegisterServer(nullptr, registerServer), E_INVALIDARG);
  EXPECT_EQ(CoCallRegisterServer(module.get(), nullptr), E_INVALIDARG);
  EXPECT_EQ(CoUnregisterInprocServer(CLSID_ModuleClass), S_FALSE);
}

}  // namespace
