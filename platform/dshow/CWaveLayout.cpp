// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/CWaveLayout.h"

#include "platform/dshow/EarlyEnd.h"
#include "platform/dshow/RiffFields.h"
#include "platform/dshow/media_type.h"

#include <algorithm>
#include <cstring>

namespace {

// The data chunk size that states no size.
constexpr LONGLONG kUnstatedSize = 0xFFFFFFFF;

// A PCM format of 16 bytes has no cbSize; anything bigger says how many
// extra bytes follow, which must fit the chunk.
constexpr DWORD kPcmFormatBytes = 16;

// The most channels that FFmpeg's resampler takes (SWR_CH_MAX), and the
// highest rate that any real PCM stream has.
constexpr WORD kMostChannels = 64;
constexpr DWORD kHighestRate = 768000;

// Whether a PCM format can describe samples at all: whole bytes of 8 to 32
// bits, a block of one sample per channel, a real rate. Anything else is
// not what the file holds, and is left to FFmpeg to make sense of.
bool IsPossiblePcm(const CWaveLayout& layout) {
  const WAVEFORMATEX& wfx = layout.Format();
  const WORD bits = wfx.wBitsPerSample;
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  if (wfx.nChannels == 0 || wfx.nChannels > kMostChannels) return false;
  if (wfx.nBlockAlign != wfx.nChannels * (bits / 8)) return false;
  if (wfx.nSamplesPerSec == 0 || wfx.nSamplesPerSec > kHighestRate) return false;
  if (wfx.wFormatTag == WAVE_FORMAT_EXTENSIBLE) {
    WAVEFORMATEXTENSIBLE extensible;
    std::memcpy(&extensible, layout.format.data(), sizeof extensible);
    if (extensible.Samples.wValidBitsPerSample > bits) return false;
  }
  return true;
}

}  // namespace

bool CWaveLayout::IsPcm() const { return IsPcmWaveFormat(Format(), static_cast<ULONG>(format.size())); }

bool CWaveLayout::EndsEarly() const {
  if (statedDataSize <= dataSize) return false;
  // The clock of the samples' times (CWaveParser), the block rate where the
  // header gives no byte rate.
  const WAVEFORMATEX& wfx = Format();
  const LONGLONG bytesPerSecond = wfx.nAvgBytesPerSec != 0
                                      ? static_cast<LONGLONG>(wfx.nAvgBytesPerSec)
                                      : static_cast<LONGLONG>(wfx.nSamplesPerSec) * wfx.nBlockAlign;
  return EndedEarly(statedDataSize * UNITS / bytesPerSecond, dataSize * UNITS / bytesPerSecond);
}

HRESULT CWaveLayout::Read(IAsyncReader* reader, CWaveLayout& layout) {
  LONGLONG total = 0, available = 0;
  HRESULT hr = reader->Length(&total, &available);
  if (FAILED(hr)) return hr;
  BYTE riff[12];
  if (total < 12) return VFW_E_INVALID_FILE_FORMAT;
  hr = reader->SyncRead(0, 12, riff);
  if (hr != S_OK) return FAILED(hr) ? hr : VFW_E_INVALID_FILE_FORMAT;
  if (ReadLe32(riff) != FourCc("RIFF") || ReadLe32(riff + 8) != FourCc("WAVE")) return VFW_E_INVALID_FILE_FORMAT;

  CWaveLayout result;
  bool haveFormat = false, haveData = false;
  LONGLONG position = 12;
  while (position + 8 <= total && !(haveFormat && haveData)) {
    BYTE header[8];
    hr = reader->SyncRead(position, 8, header);
    if (hr != S_OK) return FAILED(hr) ? hr : VFW_E_INVALID_FILE_FORMAT;
    DWORD id = ReadLe32(header);
    LONGLONG size = ReadLe32(header + 4);
    LONGLONG body = position + 8;
    if (id == FourCc("fmt ") && !haveFormat) {
      if (size < kPcmFormatBytes || body + size > total) return VFW_E_INVALID_FILE_FORMAT;
      std::vector<BYTE> chunk(static_cast<std::size_t>(std::min<LONGLONG>(size, 0x10000)));
      hr = reader->SyncRead(body, static_cast<LONG>(chunk.size()), chunk.data());
      if (hr != S_OK) return FAILED(hr) ? hr : VFW_E_INVALID_FILE_FORMAT;
      WORD extra = 0;
      if (chunk.size() >= sizeof(WAVEFORMATEX)) {
        std::memcpy(&extra, chunk.data() + kPcmFormatBytes, sizeof extra);
        if (sizeof(WAVEFORMATEX) + extra > chunk.size()) return VFW_E_INVALID_FILE_FORMAT;
      }
      result.format.assign(sizeof(WAVEFORMATEX) + extra, 0);
      std::memcpy(result.format.data(), chunk.data(), std::min<std::size_t>(chunk.size(), result.format.size()));
      WAVEFORMATEX& wfx = *reinterpret_cast<WAVEFORMATEX*>(result.format.data());
      wfx.cbSize = extra;
      if (wfx.nChannels == 0 || wfx.nSamplesPerSec == 0 || wfx.nBlockAlign == 0) return VFW_E_INVALID_FILE_FORMAT;
      haveFormat = true;
    } else if (id == FourCc("data") && !haveData) {
      result.dataOffset = body;
      result.dataSize = std::min<LONGLONG>(size, total - body);
      result.statedDataSize = size == kUnstatedSize ? -1 : size;
      haveData = true;
    }
    position = body + size + (size & 1);
  }
  if (!haveFormat || !haveData) return VFW_E_INVALID_FILE_FORMAT;
  if (result.IsPcm() && !IsPossiblePcm(result)) return VFW_E_INVALID_FILE_FORMAT;
  result.dataSize -= result.dataSize % result.Format().nBlockAlign;
  // Not one whole block: a file cut short after its header holds nothing to
  // play, and a run over it would pass for a conversion.
  if (result.dataSize == 0) return VFW_E_INVALID_FILE_FORMAT;
  layout = std::move(result);
  return S_OK;
}
