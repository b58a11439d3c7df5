// SPDX-License-Identifier: GPL-3.0-or-later
// Why a class cannot be had shows in the debug trace, area "com", while the
// results stay what they are without it.
#include "ComApartment.h"
#include "ModuleClass.h"

#include "platform/com/com_registry.h"
#include "platform/win32/win32_guid.h"
#include "tests/support/TraceCapture.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The object pointer is dropped, which leaks nothing as long as creation fails, as it is meant to
// in every case below.
HRESULT CreateModuleClass() {
  void* object = nullptr;
  return CoCreateInstance(CLSID_ModuleClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object);
}

TEST(ComTrace, SaysWhyAClassCannotBeHad) {
  ComApartment com;
  ASSERT_TRUE(SUCCEEDED(com.Result()));
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "com_trace_test";
  std::filesystem::create_directories(folder);
  const std::string text = (folder / "not_a_module.ax").string();
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // loader opens the file.
  std::ofstream(text) << "this is not a shared object\n";
  const std::string missing = (folder / "missing.ax").string();

  struct Case {
    const char* what;
    std::string module;  // empty: no server registered
    // Matched as a part of the output: the dlopen case stops after "failed: " because the loader's
    // own message follows.
    std::string trace;
  } cases[] = {
      {"no registration", "", "audiotools[com]: class " + GuidToString(CLSID_ModuleClass) + " is not registered\n"},
      {"a missing module", missing, "audiotools[com]: the server module " + missing + " is not there\n"},
      {"a file that is no module", text, "audiotools[com]: dlopen " + text + " failed: "},
      {"a module without DllGetClassObject", TEST_BARE_MODULE,
       "audiotools[com]: the server module " TEST_BARE_MODULE " has no DllGetClassObject\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.module.empty()) {
      ASSERT_EQ(CoRegisterInprocServer(CLSID_ModuleClass, c.module.c_str()), S_OK);
    }
    EXPECT_TRACE("com", CreateModuleClass(), HasSubstr(c.trace));
    // The same failure with only other areas switched on must leave no "com" line.
    EXPECT_TRACE("pulse,dshow", CreateModuleClass(), Not(HasSubstr("audiotools[com]")));
    // Removes the entry so that the next case starts clean. The result is ignored, as the first
    // case registered nothing.
    CoUnregisterInprocServer(CLSID_ModuleClass);
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
