// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/ffmpeg/FfmpegFrameFill.h"

#include "platform/dshow/ffmpeg/FfmpegResult.h"

// Resamples the input into the encoder's frame, handing the frame on through `full` each time it
// fills up. The input goes in on the first turn only; later turns draw out what the converter had
// no room to deliver. A turn that leaves the frame short ends the call, and `filled` carries the
// remainder over to the next one.
HRESULT FillFrames(CFrameFill& fill, const uint8_t* const* in, int count, const std::function<HRESULT()>& full) {
  AVFrame& frame = *fill.frame;
  const auto format = static_cast<AVSampleFormat>(frame.format);
  const bool planar = av_sample_fmt_is_planar(format);
  const int channels = frame.ch_layout.nb_channels;
  const int planes = planar ? channels : 1;
  // The distance between samples within one plane: packed 16-bit stereo gives 2 * 2 = 4, planar
  // float gives 4 for any channel count.
  const int sampleBytes = av_get_bytes_per_sample(format) * (planar ? 1 : channels);
  if (planes > AV_NUM_DATA_POINTERS) return E_UNEXPECTED;  // more than 7.1 is never asked for
  // A null input flushes the resampler; an empty one only takes out what
  // the converter holds.
  static const uint8_t* const kNoInput[1] = {nullptr};
  const uint8_t* const* source = in;
  uint8_t* out[AV_NUM_DATA_POINTERS] = {};
  for (;;) {
    // The encoder may still hold the buffers of a frame it was sent, so they are checked before a
    // new frame is begun.
    if (fill.filled == 0) {
      const int error = av_frame_make_writable(&frame);
      if (error < 0) return FfmpegResult(error, "av_frame_make_writable");
    }
    for (int plane = 0; plane < planes; ++plane) out[plane] = frame.extended_data[plane] + fill.filled * sampleBytes;
    const int space = fill.frameSize - fill.filled;
    const int converted = swr_convert(fill.converter, out, space, const_cast<const uint8_t**>(source), count);
    if (converted < 0) return FfmpegResult(converted, "swr_convert");
    if (source != nullptr) source = kNoInput;
    count = 0;
    fill.filled += converted;
    fill.converted += converted;
    if (fill.filled < fill.frameSize) return S_OK;
    HRESULT hr = full();
    if (FAILED(hr)) return hr;
  }
}
