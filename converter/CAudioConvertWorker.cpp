// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/CAudioConvertWorker.h"

#include "conversion/AlbumGain.h"

namespace {

// A track's loudness as the batch keeps it: the engine's measurement.
class CMeasuredLoudness final : public CTrackLoudness {
 public:
  explicit CMeasuredLoudness(std::shared_ptr<const CLoudnessMeasurement> measurement)
      : m_measurement(std::move(measurement)) {}
  const std::shared_ptr<const CLoudnessMeasurement>& Measurement() const { return m_measurement; }

 private:
  std::shared_ptr<const CLoudnessMeasurement> m_measurement;
};

}  // namespace

CConvertResult CAudioConvertWorker::Convert(const std::string& source, const std::string& target,
                                            const ConversionOutput& output, TargetCommit commit) {
  // Without an initialised apartment on this thread the component is not touched, and the file
  // fails as kOther.
  if (!m_apartment.Initialised()) return {ConversionFailure::kOther};
  // The component is kept from one file to the next, so each call sets its own commit before
  // converting.
  m_convert.SetTargetCommit(commit);
  // Only 1 counts as success; for anything else the class of fault is read at once, before another
  // conversion can run on the component.
  if (m_convert.Convert(source, target, output, &m_control) != 1) return {m_convert.LastFailure()};
  CConvertResult result;
  // With no measurement the result still succeeds, its loudness left null.
  if (std::shared_ptr<const CLoudnessMeasurement> measured = m_convert.LastLoudness())
    result.loudness = std::make_shared<const CMeasuredLoudness>(std::move(measured));
  return result;
}

// Tracks that are null or hold another kind of loudness fail the cast and are passed over, so the
// album's gain comes from the measured ones alone.
std::optional<CAlbumGain> CAudioConvertWorker::CombineAlbumGain(
    const std::vector<std::shared_ptr<const CTrackLoudness>>& tracks) {
  std::vector<std::shared_ptr<const CLoudnessMeasurement>> measured;
  for (const std::shared_ptr<const CTrackLoudness>& track : tracks)
    if (const auto* loudness = dynamic_cast<const CMeasuredLoudness*>(track.get()))
      measured.push_back(loudness->Measurement());
  const std::optional<AlbumGain> album = CombineAlbumLoudness(measured);
  if (!album) return std::nullopt;
  return CAlbumGain{album->gain, album->peak};
}

ConversionFailure CAudioConvertWorker::WriteAlbumGain(const std::string& target, const CAlbumGain& album) {
  // A stop is looked at only here, before the file is touched; one that comes later does not
  // interrupt the write.
  if (m_control.StopRequested()) return ConversionFailure::kStopped;
  return ::WriteAlbumGain(target, AlbumGain{album.gain, album.peak});
}
