// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/AlbumGain.h"

#include <algorithm>

#include "conversion/FailureClass.h"
#include "platform/dshow/ffmpeg/ReplayGainUpdate.h"

// Turns the loudness measured per track into one album gain and writes it to finished targets. The
// tracks' measurements are evaluated together, not averaged as separate gains, while the peak is
// simply the largest: 0.5 and 0.9 give 0.9.
std::optional<AlbumGain> CombineAlbumLoudness(const std::vector<std::shared_ptr<const CLoudnessMeasurement>>& tracks) {
  std::vector<const CLoudnessMeasurement*> measured;
  double peak = 0;
  for (const auto& track : tracks) {
    if (!track) continue;
    measured.push_back(track.get());
    peak = std::max(peak, track->SamplePeak());
  }
  const std::optional<double> loudness = CLoudnessMeasurement::LoudnessTogether(measured);
  if (!loudness) return std::nullopt;
  return AlbumGain{ReplayGainOf(*loudness), peak};
}

ConversionFailure WriteAlbumGain(const std::string& target, const AlbumGain& album) {
  CReplayGain values;
  // Only the two album values are set; everything else in CReplayGain stays as constructed.
  values.albumGain = album.gain;
  values.albumPeak = album.peak;
  const HRESULT hr = UpdateReplayGain(target, values);
  return SUCCEEDED(hr) ? ConversionFailure::kNone : RunFailure(hr);
}
