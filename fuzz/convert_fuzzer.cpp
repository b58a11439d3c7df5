// SPDX-License-Identifier: GPL-3.0-or-later
// A whole conversion of arbitrary bytes: it either completes with a RIFF/WAVE
// target (or, for every other input, a FLAC one through the audio file
// renderer, its tags and its cover) or fails with no target left behind; it
// never crashes or hangs (libFuzzer's -timeout bounds each input).
#include "conversion/AudioConvert.h"
#include "fuzz/FuzzInputFile.h"
#include "platform/com/com_registry.h"
#include "platform/dshow/system_filters.h"
#include "platform/win32/win32_sysdir.h"

#include <dlfcn.h>

#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string g_target;
std::string g_flacTarget;
std::unique_ptr<AudioConvert> g_engine;
int g_formatIndex = 0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The WavDest module is installed into a private folder of this run, in
  // the working folder: one under /tmp, which every user may write, would
  // be refused.
  const std::string pattern = (std::filesystem::current_path() / "fuzz-convert.XXXXXX").string();
  std::vector<char> home(pattern.begin(), pattern.end());
  home.push_back('\0');
  if (mkdtemp(home.data()) == nullptr) std::abort();
  setenv("XDG_DATA_HOME", home.data(), 1);
  g_target = std::string(home.data()) + "/out.wav";
  g_flacTarget = std::string(home.data()) + "/out.flac";

  // The module is put in place beforehand and kept loaded: libFuzzer keeps
  // the coverage counters of every instrumented module it has seen, and
  // would write into those of a module that has been unloaded again.
  char systemDir[MAX_PATH];
  if (GetSystemDirectoryA(systemDir, sizeof systemDir) == 0) std::abort();
  const std::string module = std::string(systemDir) + "/wavdest.ax";
  std::filesystem::copy_file(WAVDEST_MODULE_FILE, module);
  if (dlopen(module.c_str(), RTLD_NOW | RTLD_NODELETE) == nullptr) std::abort();

  RegisterSystemFilters();
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  g_engine = std::make_unique<AudioConvert>();
  if (g_engine->PrepareConverter() != 1 || g_engine->GetFormatCount() == 0) std::abort();
  // The smallest format keeps each input quick.
  g_formatIndex = 0;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FuzzInputFile input;
  if (!input.Write(data, size)) return 0;
  // Odd sizes go to FLAC at its quickest level: both graphs see every
  // kind of input, and each input stays one conversion.
  const bool flac = size % 2 == 1;
  const std::string& path = flac ? g_flacTarget : g_target;
  unlink(path.c_str());

  int result = 0;
  if (flac) {
    ConversionOutput output;
    output.type = "flac";
    output.setting = "level 0";
    result = g_engine->Convert(input.Path(), path, output);
  } else {
    result = g_engine->Convert(input.Path(), path, g_formatIndex);
  }
  std::ifstream target(path, std::ios::binary);
  if (result == 1) {
    char tag[4] = {};
    if (!target.read(tag, 4) || std::memcmp(tag, flac ? "fLaC" : "RIFF", 4) != 0) std::abort();
  } else if (target.is_open()) {
    std::abort();  // a failed conversion left a file behind
  }
  return 0;
}
