// SPDX-License-Identifier: GPL-3.0-or-later
// EBU R128 loudness and the sample peak of a stream, measured with
// libebur128 as the stream is written, for ReplayGain 2.0 (-18 LUFS).
//
// libebur128 is made for this, and it combines the measurements of several
// files into an album's loudness exactly (ebur128_loudness_global_multiple),
// which a batch that converts each file in a pass of its own needs; FFmpeg's
// ebur128 filter would bring libavfilter and a filter graph into every
// conversion for one number, and offers no way to combine.
//
// CLoudnessMeter: one writer's, on one thread at a time (the writer's own,
// or CLoudnessMeterThread's). Finish hands out the measurement, which is
// immutable and may then be read and combined on any thread; it keeps the
// gating blocks of its stream (some 32 bytes for every 100 ms), and no
// audio.
#pragma once

#include "platform/win32/win32_types.h"

#include <ebur128.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

#include <memory>
#include <optional>
#include <span>

class CLoudnessMeasurement {
 public:
  struct StateDeleter {
    void operator()(ebur128_state* state) const;
  };
  using State = std::unique_ptr<ebur128_state, StateDeleter>;

  CLoudnessMeasurement(State state, double peak) : m_state(std::move(state)), m_peak(peak) {}

  // Integrated loudness in LUFS; none for a stream too short or too quiet
  // to have one (silence).
  std::optional<double> Loudness() const;
  // The largest sample, 1.0 being full scale.
  double SamplePeak() const { return m_peak; }

  // Integrated loudness of the streams together, as if one: an album's.
  // None when they have none (or none are given).
  static std::optional<double> LoudnessTogether(std::span<const CLoudnessMeasurement* const> measurements);

 private:
  State m_state;
  double m_peak;
};

class CLoudnessMeter {
 public:
  // For interleaved samples of packed `format` (u8, s16, s32, flt or dbl)
  // in `layout`; LFE is left out of the measure as BS.1770 asks.
  // E_OUTOFMEMORY, or E_INVALIDARG for another format.
  HRESULT Open(AVSampleFormat format, const AVChannelLayout& layout, int rate);
  HRESULT Add(const uint8_t* frames, int count);
  // The measurement; the meter is spent afterwards.
  std::shared_ptr<const CLoudnessMeasurement> Finish();

 private:
  CLoudnessMeasurement::State m_state;
  AVSampleFormat m_format = AV_SAMPLE_FMT_NONE;
  int m_channels = 0;
  std::unique_ptr<short[]> m_widened;  // u8 samples as 16-bit ones
  int m_widenedCount = 0;
};

// ReplayGain 2.0's gain for a loudness: what brings it to -18 LUFS.
double ReplayGainOf(double loudness);
