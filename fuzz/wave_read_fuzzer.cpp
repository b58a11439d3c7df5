// SPDX-License-Identifier: GPL-3.0-or-later
// CWave's reader on arbitrary bytes: it either takes a whole canonical file
// or raises the file error and leaves the wave as it was.
#include "fuzz/FuzzInputFile.h"
#include "wave/CFile.h"
#include "wave/CFileError.h"
#include "wave/CWave.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FuzzInputFile input;
  if (!input.Write(data, size)) return 0;

  CWave wave;
  wave.SetPcmFormat(2, 44100, 16);
  const WAVEFORMATEX before = wave.GetWaveFormat();
  try {
    CFile file(input.Path(), CFile::Mode::read);
    wave.ReadWaveFile(file);
  } catch (const CFileError&) {
    const WAVEFORMATEX after = wave.GetWaveFormat();
    if (std::memcmp(&before, &after, sizeof before) != 0 || wave.GetFrameCount() != 0) std::abort();
    return 0;
  }
  // What was taken fits in the input after its 44-byte header.
  if (size < 44 || wave.GetDataSize() > size - 44) std::abort();
  return 0;
}
