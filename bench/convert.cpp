// SPDX-License-Identifier: GPL-3.0-or-later
// bench_convert SOURCE TARGET [RATE CHANNELS KBIT]: converts one file to MP3
// in RIFF/WAVE with the product's RunConversionGraph, the compressor
// "MPEG Layer-3" from the catalogue in the format asked for. Exits 0 when the
// run completed, 1 when it did not, 2 when it could not start; a run still
// going after kTimeLimitSeconds ends the process by SIGALRM.
#include "conversion/CCodecCatalogue.h"
#include "conversion/ConversionGraph.h"
#include "platform/com/com_registry.h"
#include "platform/dshow/media_type.h"
#include "platform/dshow/system_filters.h"
#include "wavdest/wavdest_uuids.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Far beyond what the benchmark's minute of audio needs.
constexpr unsigned kTimeLimitSeconds = 300;

const CCodecFormat* FindFormat(const CCodecEntry& codec, DWORD rate, WORD channels, DWORD kbit) {
  for (int index = 0; index < codec.FormatCount(); ++index) {
    const WAVEFORMATEX* wfx = WaveFormatOf(*codec.Format(index)->MediaType());
    if (wfx && wfx->nSamplesPerSec == rate && wfx->nChannels == channels && wfx->nAvgBytesPerSec == kbit * 125)
      return codec.Format(index);
  }
  return nullptr;
}

int Convert(const std::string& source, const std::string& target, DWORD rate, WORD channels, DWORD kbit) {
  CCodecCatalogue catalogue;
  catalogue.EnumerateCodecs();
  const CCodecEntry* codec = catalogue.Entry(catalogue.FindCodec("MPEG Layer-3"));
  if (codec == nullptr) {
    std::fprintf(stderr, "no \"MPEG Layer-3\" compressor\n");
    return 2;
  }
  const CCodecFormat* format = FindFormat(*codec, rate, channels, kbit);
  if (format == nullptr) {
    std::fprintf(stderr, "no format %u Hz, %u channels, %u kbit/s\n", rate, channels, kbit);
    return 2;
  }
  if (RunConversionGraph(catalogue, source, target, *codec, *format) != 1) {
    std::fprintf(stderr, "the conversion did not complete\n");
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 6) {
    std::fprintf(stderr, "usage: %s SOURCE TARGET [RATE CHANNELS KBIT]\n", argv[0]);
    return 2;
  }
  const DWORD rate = argc == 6 ? static_cast<DWORD>(std::atoi(argv[3])) : 44100;
  const WORD channels = argc == 6 ? static_cast<WORD>(std::atoi(argv[4])) : 2;
  const DWORD kbit = argc == 6 ? static_cast<DWORD>(std::atoi(argv[5])) : 128;
  alarm(kTimeLimitSeconds);
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 2;
  RegisterSystemFilters();
  int result = 2;
  if (SUCCEEDED(CoRegisterInprocServer(CLSID_WavDest, WAVDEST_MODULE_FILE)))
    result = Convert(argv[1], argv[2], rate, channels, kbit);
  CoUninitialize();
  return result;
}
