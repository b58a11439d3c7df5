// SPDX-License-Identifier: GPL-3.0-or-later
// Converts every .wav file of a folder, one after another, with
// AudioConvert::Convert into another folder, as the converter's batch does:
//   bench_convert_batch <source folder> <target folder> <format name>
// Exits with 1 when a file fails.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "conversion/AudioConvert.h"
#include "platform/com/com_registry.h"
#include "platform/dshow/system_filters.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <source folder> <target folder> <format name>\n", argv[0]);
    return 2;
  }
  namespace fs = std::filesystem;
  std::vector<fs::path> sources;
  for (const auto& entry : fs::directory_iterator(argv[1]))
    if (entry.path().extension() == ".wav") sources.push_back(entry.path());
  std::sort(sources.begin(), sources.end());

  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  RegisterSystemFilters();
  int failures = 0;
  {
    AudioConvert convert;
    int index = -1;
    for (int i = 0; i < convert.GetFormatCount() && index < 0; ++i)
      if (convert.GetFormatName(i) == argv[3]) index = i;
    if (index < 0) {
      std::fprintf(stderr, "no output format \"%s\"\n", argv[3]);
      failures = 1;
    }
    for (const fs::path& source : sources) {
      if (index < 0) break;
      if (!convert.Convert(source.string(), (fs::path(argv[2]) / source.filename()).string(), index)) {
        std::fprintf(stderr, "failed: %s\n", source.c_str());
        ++failures;
      }
    }
  }
  CoUninitialize();
  return failures == 0 ? 0 : 1;
}
