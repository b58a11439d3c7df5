// SPDX-License-Identifier: GPL-3.0-or-later
// conversion_convert_child SOURCE TARGET FORMAT [TYPE]: one Convert over the
// real engine in a process of its own, for the tests that kill it part of
// the way. FORMAT is a format name of the current codec, or with TYPE (an
// output type, ConversionOutput.h) a setting of that type. Exits 0 when
// Convert gave 1, 1 when it gave 0, 2 when it could not start.
#include <cstdio>
#include <string>

#include "conversion/AudioConvert.h"
#include "platform/com/com_registry.h"
#include "platform/dshow/system_filters.h"

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: %s SOURCE TARGET FORMAT [TYPE]\n", argv[0]);
    return 2;
  }
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 2;
  RegisterSystemFilters();
  int result = 2;
  {
    AudioConvert convert;
    if (argc == 5) {
      ConversionOutput output;
      output.type = argv[4];
      output.setting = argv[3];
      result = convert.Convert(argv[1], argv[2], output) == 1 ? 0 : 1;
    }
    for (int index = 0; argc == 4 && index < convert.GetFormatCount(); ++index)
      if (convert.GetFormatName(index) == argv[3]) result = convert.Convert(argv[1], argv[2], index) == 1 ? 0 : 1;
  }
  CoUninitialize();
  return result;
}
