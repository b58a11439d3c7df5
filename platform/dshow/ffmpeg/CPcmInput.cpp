// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/ffmpeg/CPcmInput.h"

#include "platform/dshow/dshow_types.h"
#include "platform/win32/LittleEndian.h"

#include <algorithm>
#include <cstring>

// Turns a wave format block into the sample type, rate and frame size that the rest works by, then
// cuts a byte stream into whole frames of that shape. DescribePcmInput expects a freshly made
// `input`, because it sets widen24 and channelMask only where they apply, and it may have filled
// some fields when it returns false. CPcmFrames carries an incomplete frame from one Write to the
// next, and both paths through Write end in WriteWhole, which widens 24-bit samples before calling
// the sink.
bool DescribePcmInput(const CWaveFormatBlock& block, PcmInputFormat& input) {
  const WAVEFORMATEX header = block.Header();
  WORD tag = header.wFormatTag;
  if (tag == WAVE_FORMAT_EXTENSIBLE) {
    // WAVEFORMATEXTENSIBLE: valid bits (2), channel mask (4), sub-format
    // GUID (16), whose last 12 bytes are the same for every wave format tag.
    static constexpr BYTE kSubFormatTail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    const std::span<const BYTE> extra = block.Extra();
    // The extension takes 2 + 4 + 16 = 22 bytes, so the GUID starts at offset 6 and its fixed tail
    // at 10.
    if (extra.size() < 22 || std::memcmp(extra.data() + 10, kSubFormatTail, sizeof kSubFormatTail) != 0) return false;
    input.validBits = ReadLe16(extra.data());
    input.channelMask = ReadLe32(extra.data() + 2);
    const DWORD subFormat = ReadLe32(extra.data() + 6);
    if (subFormat > 0xFFFF) return false;
    tag = static_cast<WORD>(subFormat);
  }
  if (header.nChannels == 0 || header.nSamplesPerSec == 0 || header.nSamplesPerSec > INT32_MAX) return false;
  if (tag == WAVE_FORMAT_PCM) {
    switch (header.wBitsPerSample) {
      case 8:
        input.format = AV_SAMPLE_FMT_U8;
        break;
      case 16:
        input.format = AV_SAMPLE_FMT_S16;
        break;
      case 24:
        input.format = AV_SAMPLE_FMT_S32;
        input.widen24 = true;
        break;
      case 32:
        input.format = AV_SAMPLE_FMT_S32;
        break;
      default:
        return false;
    }
    // A missing, zero or too large count falls back to the container size: 16-bit samples that
    // claim 20 valid bits get 16.
    if (input.validBits <= 0 || input.validBits > header.wBitsPerSample) input.validBits = header.wBitsPerSample;
  } else if (tag == WAVE_FORMAT_IEEE_FLOAT) {
    switch (header.wBitsPerSample) {
      case 32:
        input.format = AV_SAMPLE_FMT_FLT;
        break;
      case 64:
        input.format = AV_SAMPLE_FMT_DBL;
        break;
      default:
        return false;
    }
    input.validBits = 0;
  } else {
    return false;
  }
  input.channels = header.nChannels;
  input.rate = static_cast<int>(header.nSamplesPerSec);
  input.block = header.nChannels * (header.wBitsPerSample / 8);
  // Packed frames only: 24-bit stereo must have 2 * 3 = 6 bytes, so a block size of 8 is refused.
  return header.nBlockAlign == input.block;
}

AVChannelLayout PcmInputLayout(const PcmInputFormat& input) {
  AVChannelLayout layout{};
  if (input.channelMask == 0 || av_channel_layout_from_mask(&layout, input.channelMask) < 0 ||
      layout.nb_channels != input.channels) {
    // A mask with the wrong number of channels has already filled the layout, so it is cleared
    // before the default is set.
    av_channel_layout_uninit(&layout);
    av_channel_layout_default(&layout, input.channels);
  }
  return layout;
}

HRESULT CPcmFrames::Write(std::span<const BYTE> pcm, const FrameSink& sink) {
  const size_t block = static_cast<size_t>(m_format.block);
  if (!m_partial.empty()) {
    const size_t take = std::min(block - m_partial.size(), pcm.size());
    m_partial.insert(m_partial.end(), pcm.begin(), pcm.begin() + static_cast<std::ptrdiff_t>(take));
    pcm = pcm.subspan(take);
    if (m_partial.size() < block) return S_OK;
    std::vector<BYTE> frame;
    // The swap empties m_partial before the sink runs, so a failing sink does not leave a full
    // frame behind as a partial one.
    frame.swap(m_partial);
    HRESULT hr = WriteWhole(frame, sink);
    if (FAILED(hr)) return hr;
  }
  const size_t whole = pcm.size() / block * block;
  // With 4-byte frames and 3 bytes held over, a write of 10 first takes 1 to complete that frame;
  // of the other 9, 8 go out and 1 is kept here.
  m_partial.assign(pcm.begin() + static_cast<std::ptrdiff_t>(whole), pcm.end());
  return WriteWhole(pcm.first(whole), sink);
}

HRESULT CPcmFrames::WriteWhole(std::span<const BYTE> pcm, const FrameSink& sink) {
  const int frames = static_cast<int>(pcm.size() / static_cast<size_t>(m_format.block));
  if (frames == 0) return S_OK;
  const uint8_t* in = pcm.data();
  if (m_format.widen24) {
    // swresample has no packed 24-bit type; the samples go to the top of
    // 32-bit ones.
    const size_t count = static_cast<size_t>(frames) * static_cast<size_t>(m_format.channels);
    m_widened.resize(count * 4);
    for (size_t i = 0; i < count; ++i) {
      // The zero is the lowest byte in little-endian order, so 0x123456 becomes 0x12345600 and
      // keeps its sign and relative level.
      m_widened[4 * i] = 0;
      std::memcpy(&m_widened[4 * i + 1], &pcm[3 * i], 3);
    }
    in = m_widened.data();
  }
  return sink(in, frames);
}
