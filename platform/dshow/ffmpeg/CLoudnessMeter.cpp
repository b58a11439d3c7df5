// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/ffmpeg/CLoudnessMeter.h"

#include <ebur128.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kReplayGainReference = -18.0;  // LUFS, ReplayGain 2.0
constexpr unsigned long kLowestRate = 16;       // libebur128's

int ChannelOf(AVChannel channel) {
  switch (channel) {
    case AV_CHAN_FRONT_LEFT:
      return EBUR128_LEFT;
    case AV_CHAN_FRONT_RIGHT:
      return EBUR128_RIGHT;
    case AV_CHAN_FRONT_CENTER:
      return EBUR128_CENTER;
    case AV_CHAN_BACK_LEFT:
    case AV_CHAN_SIDE_LEFT:
      return EBUR128_LEFT_SURROUND;
    case AV_CHAN_BACK_RIGHT:
    case AV_CHAN_SIDE_RIGHT:
      return EBUR128_RIGHT_SURROUND;
    case AV_CHAN_LOW_FREQUENCY:
    case AV_CHAN_LOW_FREQUENCY_2:
      return EBUR128_UNUSED;
    default:
      // Others weigh as the front ones; BS.1770 gives them no weight of
      // their own.
      return EBUR128_LEFT;
  }
}

}  // namespace

void CLoudnessMeasurement::StateDeleter::operator()(ebur128_state* state) const { ebur128_destroy(&state); }

std::optional<double> CLoudnessMeasurement::Loudness() const {
  double loudness = 0;
  if (ebur128_loudness_global(m_state.get(), &loudness) != EBUR128_SUCCESS || !std::isfinite(loudness))
    return std::nullopt;
  return loudness;
}

std::optional<double> CLoudnessMeasurement::LoudnessTogether(
    std::span<const CLoudnessMeasurement* const> measurements) {
  std::vector<ebur128_state*> states;
  for (const CLoudnessMeasurement* measurement : measurements)
    if (measurement) states.push_back(measurement->m_state.get());
  if (states.empty()) return std::nullopt;
  double loudness = 0;
  if (ebur128_loudness_global_multiple(states.data(), states.size(), &loudness) != EBUR128_SUCCESS ||
      !std::isfinite(loudness))
    return std::nullopt;
  return loudness;
}

HRESULT CLoudnessMeter::Open(AVSampleFormat format, const AVChannelLayout& layout, int rate) {
  if (format != AV_SAMPLE_FMT_U8 && format != AV_SAMPLE_FMT_S16 && format != AV_SAMPLE_FMT_S32 &&
      format != AV_SAMPLE_FMT_FLT && format != AV_SAMPLE_FMT_DBL)
    return E_INVALIDARG;
  if (layout.nb_channels <= 0 || rate <= 0) return E_INVALIDARG;
  m_state.reset(ebur128_init(static_cast<unsigned>(layout.nb_channels), static_cast<unsigned long>(rate),
                             EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK));
  if (!m_state) return E_OUTOFMEMORY;
  for (int i = 0; i < layout.nb_channels; ++i)
    ebur128_set_channel(m_state.get(), static_cast<unsigned>(i),
                        ChannelOf(av_channel_layout_channel_from_index(&layout, static_cast<unsigned>(i))));
  m_format = format;
  m_channels = layout.nb_channels;
  return S_OK;
}

HRESULT CLoudnessMeter::Add(const uint8_t* frames, int count) {
  if (!m_state) return E_UNEXPECTED;
  const auto size = static_cast<size_t>(count);
  int result = EBUR128_SUCCESS;
  switch (m_format) {
    case AV_SAMPLE_FMT_U8: {
      const int samples = count * m_channels;
      if (samples > m_widenedCount) {
        m_widened = std::make_unique<short[]>(static_cast<size_t>(samples));
        m_widenedCount = samples;
      }
      for (int i = 0; i < samples; ++i) m_widened[static_cast<size_t>(i)] = static_cast<short>((frames[i] - 128) << 8);
      result = ebur128_add_frames_short(m_state.get(), m_widened.get(), size);
      break;
    }
    case AV_SAMPLE_FMT_S16:
      result = ebur128_add_frames_short(m_state.get(), reinterpret_cast<const short*>(frames), size);
      break;
    case AV_SAMPLE_FMT_S32:
      result = ebur128_add_frames_int(m_state.get(), reinterpret_cast<const int*>(frames), size);
      break;
    case AV_SAMPLE_FMT_FLT:
      result = ebur128_add_frames_float(m_state.get(), reinterpret_cast<const float*>(frames), size);
      break;
    default:
      result = ebur128_add_frames_double(m_state.get(), reinterpret_cast<const double*>(frames), size);
      break;
  }
  return result == EBUR128_SUCCESS ? S_OK : E_OUTOFMEMORY;
}

std::shared_ptr<const CLoudnessMeasurement> CLoudnessMeter::Finish() {
  if (!m_state) return nullptr;
  double peak = 0;
  for (int i = 0; i < m_channels; ++i) {
    double channelPeak = 0;
    if (ebur128_sample_peak(m_state.get(), static_cast<unsigned>(i), &channelPeak) == EBUR128_SUCCESS)
      peak = std::fmax(peak, channelPeak);
  }
  // The stream has ended: the 400 ms of filtered audio that the state keeps
  // for the next gating block are of no more use, and an album's
  // measurements are kept until its last track is done. libebur128 sizes
  // that buffer by the rate and frees it only when the rate changes, so the
  // state takes the lowest it allows; the gating blocks, which are all the
  // loudness is made of, alone or with others', stay. (Should the few
  // bytes it then takes not be had, the state can take no more audio, which
  // it is not given: the blocks stay all the same.)
  ebur128_change_parameters(m_state.get(), static_cast<unsigned>(m_channels), kLowestRate);
  return std::make_shared<const CLoudnessMeasurement>(std::move(m_state), peak);
}

double ReplayGainOf(double loudness) { return kReplayGainReference - loudness; }
