// SPDX-License-Identifier: GPL-3.0-or-later
#include "WavDestFixture.h"

#include "tests/dshow/TestFilters.h"

#include <dlfcn.h>

namespace {

// Creates the filter through its registered class, as a client would, and checks the module's
// exported symbols, its class factory entry point and the media types the input pin accepts. The
// second test takes its own handle to the loaded module and asks about unloading twice, with the
// filter alive and after its interfaces are released.
class WavDestModule : public WavDestFixture {};

TEST_F(WavDestModule, ExportsOnlyTheServerEntryPoints) {
  std::string symbols = CommandOutput("nm -D --defined-only " WAVDEST_MODULE);
  for (const char* name : {"DllRegisterServer", "DllGetClassObject", "DllCanUnloadNow", "DllUnregisterServer"})
    EXPECT_NE(symbols.find(name), std::string::npos) << name;
  std::size_t lines = 0;
  // nm prints one line per symbol, so four newlines and the four names found above leave no room
  // for a fifth export.
  for (char c : symbols) lines += c == '\n';
  EXPECT_EQ(lines, 4u) << symbols;
}

TEST_F(WavDestModule, RegisteredClassGivesAFilterAndTheModuleCountsItsObjects) {
  ComPtr<IBaseFilter> filter = CreateFilter(CLSID_WavDest);
  ASSERT_TRUE(filter);
  EXPECT_EQ(CUnknown::ObjectsAlive(), m_objects) << "the module's objects are its own";
  // RTLD_NOLOAD yields a handle only if the module is already in the process. The handle also
  // keeps the function pointers valid after the filter is gone.
  void* module = ::dlopen(WAVDEST_MODULE, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(module, nullptr) << "CoCreateInstance loaded the module";
  auto canUnload = reinterpret_cast<LPFNCANUNLOADNOW>(::dlsym(module, "DllCanUnloadNow"));
  auto getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(::dlsym(module, "DllGetClassObject"));
  EXPECT_EQ(canUnload(), S_FALSE);
  // Starts non-null, so the null check below shows that the refusing call cleared it.
  void* other = reinterpret_cast<void*>(1);
  EXPECT_EQ(getClassObject(CLSID_FileWriter, IID_IClassFactory, &other), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(other, nullptr);

  CLSID clsid{};
  ComPtr<IPersist> persist;
  ASSERT_EQ(filter.As(persist), S_OK);
  EXPECT_EQ(persist->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_WavDest);
  ASSERT_EQ(PinsOf(filter.Get(), PINDIR_INPUT).size(), 1u);
  ASSERT_EQ(PinsOf(filter.Get(), PINDIR_OUTPUT).size(), 1u);
  ComPtr<IPin> input = PinsOf(filter.Get(), PINDIR_INPUT)[0];
  EXPECT_EQ(input->QueryAccept(&static_cast<const AM_MEDIA_TYPE&>(PcmType(2, 44100, 16))), S_OK);
  MPEGLAYER3WAVEFORMAT mp3{};
  mp3.wfx = {WAVE_FORMAT_MPEGLAYER3, 2, 44100, 16000, 1, 0, MPEGLAYER3_WFX_EXTRA_BYTES};
  CMediaType mp3Type;
  CreateAudioMediaType(&mp3.wfx, &mp3Type, TRUE);
  EXPECT_EQ(input->QueryAccept(&mp3Type), S_OK);
  EXPECT_EQ(input->QueryAccept(&static_cast<const AM_MEDIA_TYPE&>(StreamType())), S_FALSE);

  // Each of these holds a reference into the module, so all three must go before it can report
  // S_OK.
  persist = nullptr;
  input = nullptr;
  filter = nullptr;
  EXPECT_EQ(canUnload(), S_OK);
  ::dlclose(module);
}

}  // namespace
