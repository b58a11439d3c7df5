// SPDX-License-Identifier: GPL-3.0-or-later
// Where a RIFF/WAVE file keeps its format and its samples.
//
// Chunks other than "fmt " and "data" are skipped wherever they are (LIST,
// fact, cue...), odd chunk sizes are padded as RIFF says, and a data chunk
// that claims more than the file holds (a recording cut short, or a size of
// 0xFFFFFFFF written by a streaming writer) is cut to what is there, in
// whole blocks; one cut by much more than streaming writers leave ends
// early (EndsEarly).
#pragma once

#include "platform/dshow/dshow_interfaces.h"

#include <vector>

struct CWaveLayout {
  std::vector<BYTE> format;  // the whole WAVEFORMATEX, cbSize and extra bytes
  LONGLONG dataOffset = 0;
  LONGLONG dataSize = 0;  // what the file holds of the data chunk
  // The data chunk's size as its header states it; -1 for 0xFFFFFFFF, the
  // size a streaming writer leaves, which states nothing.
  LONGLONG statedDataSize = -1;

  const WAVEFORMATEX& Format() const { return *reinterpret_cast<const WAVEFORMATEX*>(format.data()); }
  bool IsPcm() const;
  // Whether the file holds so much less of the data chunk than its header
  // states that its audio ended early (EarlyEnd.h).
  bool EndsEarly() const;

  // VFW_E_INVALID_FILE_FORMAT for anything that is not a usable RIFF/WAVE
  // file (no RIFF header, no fmt or data chunk, a format without channels,
  // rate or block size, a data chunk without one whole block); also for a
  // PCM format that cannot be what the file holds (bits other than 8, 16,
  // 24 or 32, more than 64 channels, a block that is not one sample per
  // channel, a rate over 768000 Hz), so that the file goes to a decoder that
  // looks at the data itself. A read error as the reader gave it.
  static HRESULT Read(IAsyncReader* reader, CWaveLayout& layout);
};
