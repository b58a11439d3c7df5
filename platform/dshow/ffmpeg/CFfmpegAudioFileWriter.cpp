// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/ffmpeg/CFfmpegAudioFileWriter.h"

#include "platform/dshow/ErrnoResult.h"
#include "platform/dshow/dshow_types.h"
#include "platform/dshow/ffmpeg/AudioFileOpening.h"
#include "platform/dshow/ffmpeg/FfmpegAudioFileRewrite.h"
#include "platform/dshow/ffmpeg/FfmpegAudioTags.h"
#include "platform/dshow/ffmpeg/FfmpegResult.h"
#include "platform/dshow/ffmpeg/ReplayGainPatch.h"
#include "platform/win32/win32_debug.h"

#include <algorithm>
#include <cerrno>

// Feeds PCM through a frame splitter into an optional loudness meter and an encoder, whose packets
// go straight to a muxer writing a replacement file. Open builds this chain, Write pushes data
// through it, and Finish drains it in the same order before committing. ReplayGain is known only
// at the end, so Finish hands it to the muxer, patches it over reserved fields, or copies the file
// with new tags. The first failure is kept in m_failure and returned by Write and Finish until
// Discard, which Open also calls, clears it.
bool CFfmpegAudioFileWriter::AcceptsInput(const CWaveFormatBlock& input) {
  PcmInputFormat pcm;
  return DescribePcmInput(input, pcm);
}

// Drops the unfinished file at once, while the encoder and muxer stay until Discard. Returning
// `hr` lets callers fail in one statement.
HRESULT CFfmpegAudioFileWriter::Fail(HRESULT hr) {
  m_failure = hr;
  m_file.Discard();
  return hr;
}

HRESULT CFfmpegAudioFileWriter::Open(const std::string& target, const AudioFileSetting& setting,
                                     const CWaveFormatBlock& input, const CAudioTags& tags,
                                     const CAudioFileOptions& options) {
  Discard();
  PcmInputFormat pcm;
  if (!DescribePcmInput(input, pcm)) return Fail(FfmpegFailure(VFW_E_TYPE_NOT_ACCEPTED, "writer input is not PCM"));
  m_target = target;
  m_setting = setting;
  m_tags = tags;
  m_options = options;
  // Brings the options into agreement: a track gain needs the meter, and an album gain is reserved
  // only beside a track gain.
  if (m_options.writeTrackGain) m_options.measureLoudness = true;
  if (!m_options.writeTrackGain) m_options.reserveAlbumGain = false;
  // Fields for the values to come, at the width of every value; Finish
  // writes over them.
  CAudioTags written = tags;
  if (m_options.writeTrackGain) {
    written.replayGain.trackGain = written.replayGain.trackPeak = 0.0;
    if (m_options.reserveAlbumGain) written.replayGain.albumGain = written.replayGain.albumPeak = 0.0;
  }
  // Kept so that Finish can tell whether the file already holds the right values and which fields
  // it has.
  m_writtenGain = written.replayGain;

  m_loudness.reset();
  m_encoder.emplace();
  m_muxer.emplace();
  HRESULT hr = OpenAudioFile(target, setting, pcm, written, *m_encoder, m_file, *m_muxer);
  if (FAILED(hr)) return Fail(hr);

  if (m_options.measureLoudness) {
    m_meter.emplace();
    AVChannelLayout layout = PcmInputLayout(pcm);
    hr = m_meter->Open(pcm.format, layout, pcm.rate);
    // Freed before `hr` is tested, so the failure path does not leak the layout.
    av_channel_layout_uninit(&layout);
    if (FAILED(hr)) return Fail(hr);
  }
  m_frames.emplace(pcm);
  // Set last, so Write and Finish work only on a complete chain.
  m_open = true;
  return S_OK;
}

HRESULT CFfmpegAudioFileWriter::Encode(const uint8_t* frames, int count) {
  // The meter sees the input as it came, before any conversion for the encoder. If it fails, the
  // frames are neither counted nor encoded.
  if (m_meter) {
    HRESULT hr = m_meter->Add(frames, count);
    if (FAILED(hr)) return hr;
  }
  m_inputFrames += count;
  return m_encoder->Write(frames, count, [this](AVPacket& packet) { return m_muxer->Write(packet); });
}

HRESULT CFfmpegAudioFileWriter::Write(std::span<const BYTE> pcm) {
  // Tested before m_open, so callers get the original error and not E_UNEXPECTED.
  if (FAILED(m_failure)) return m_failure;
  if (!m_open) return E_UNEXPECTED;
  HRESULT hr = m_frames->Write(pcm, [this](const uint8_t* frames, int count) { return Encode(frames, count); });
  return FAILED(hr) ? Fail(hr) : S_OK;
}

HRESULT CFfmpegAudioFileWriter::Finish() {
  if (FAILED(m_failure)) return m_failure;
  if (!m_open) return E_UNEXPECTED;
  // Cleared before any work, so neither a second Finish nor a later Write can run on a drained
  // encoder.
  m_open = false;
  // Starts from the caller's values. With writeTrackGain but no reserved album gain, the album
  // values given to Open are kept.
  CReplayGain gain = m_tags.replayGain;
  if (m_meter) {
    HRESULT hr = m_meter->Finish(m_loudness);
    m_meter.reset();
    if (FAILED(hr)) return Fail(hr);
    const std::optional<double> loudness = m_loudness ? m_loudness->Loudness() : std::nullopt;
    if (m_options.writeTrackGain) {
      // Silence has no loudness, and so no gain to give.
      gain.trackGain = loudness ? std::optional<double>(ReplayGainOf(*loudness)) : std::nullopt;
      gain.trackPeak = m_loudness ? std::optional<double>(m_loudness->SamplePeak()) : std::nullopt;
      if (m_options.reserveAlbumGain) {
        gain.albumGain = gain.trackGain;
        gain.albumPeak = gain.trackPeak;
      }
    }
  }
  // The encoder's last packets must reach the muxer before the muxer closes the container.
  HRESULT hr = m_encoder->Finish([this](AVPacket& packet) { return m_muxer->Write(packet); });
  if (FAILED(hr)) return Fail(hr);
  // MP4 writes its tags at the end; the others wrote theirs with the
  // header, where the values go over the fields made for them.
  const bool gainInPlace = m_setting.type == AudioFileType::kAac;
  // Has to come before the muxer's Finish, which writes these tags.
  if (gainInPlace) m_muxer->SetReplayGain(gain);
  hr = m_muxer->Finish();
  if (FAILED(hr)) return Fail(hr);
  // Without writeTrackGain both sides are the caller's own values, so nothing is patched and the
  // file is committed as it stands.
  if (!gainInPlace && gain != m_writtenGain) return WriteReplayGainAndCommit(gain);
  if (int error = Commit(m_file)) return Fail(HResultFromErrno(error));
  return S_OK;
}

int CFfmpegAudioFileWriter::Commit(CReplacementFile& file) const {
  return m_options.replaceExisting ? file.Commit() : file.CommitNew();
}

HRESULT CFfmpegAudioFileWriter::WriteReplayGainAndCommit(const CReplayGain& gain) {
  const AudioFileType type = m_setting.type;
  const std::vector<std::pair<std::string, std::string>> fields = ReplayGainFields(gain, type);
  const std::vector<std::pair<std::string, std::string>> reserved = ReplayGainFields(m_writtenGain, type);
  // Compares names and order only, since the values are expected to differ. Silent input has no
  // track gain, so a reserved name is missing and the file must be rewritten.
  const bool sameFields = std::equal(fields.begin(), fields.end(), reserved.begin(), reserved.end(),
                                     [](const auto& a, const auto& b) { return a.first == b.first; });
  if (sameFields) {
    // The file is not yet the target's: its bytes are no one else's.
    std::vector<CFilePatch> patches;
    int error = PlanReplayGainPatches(m_file.Descriptor(), type, fields, patches);
    if (error == 0) error = WritePatches(m_file.Descriptor(), patches);
    if (error == 0) {
      if (int failure = Commit(m_file)) return Fail(HResultFromErrno(failure));
      return S_OK;
    }
    // EINVAL alone leads on to the rewrite; any other error is final.
    if (error != EINVAL) return Fail(HResultFromErrno(error));
    DebugTrace("ffmpeg", "the ReplayGain fields are not where they were written: the file is written once more");
  }
  return RewriteWithReplayGainAndCommit(gain);
}

HRESULT CFfmpegAudioFileWriter::RewriteWithReplayGainAndCommit(const CReplayGain& gain) {
  // A second replacement file for the same target: the encoded packets are copied into it with the
  // new gain, and it is the one committed.
  CReplacementFile tagged;
  if (int error = tagged.Open(m_target)) return Fail(HResultFromErrno(error));
  HRESULT hr = CopyAudioFileWithTags(m_file.Descriptor(), tagged.Descriptor(),
                                     [&](CAudioTags& tags) { tags.replayGain = gain; });
  // The first file has served as the source and is dropped whether or not the copy worked, so only
  // `tagged` can take the target's place.
  m_file.Discard();
  if (FAILED(hr)) return Fail(hr);
  if (int error = Commit(tagged)) return Fail(HResultFromErrno(error));
  return S_OK;
}

// Returns the writer to its unopened state and clears the recorded failure. m_loudness is left
// alone, so a finished measurement stays readable until the next Open gets as far as resetting it.
void CFfmpegAudioFileWriter::Discard() {
  m_file.Discard();
  m_open = false;
  m_failure = S_OK;
  m_frames.reset();
  m_meter.reset();
  m_inputFrames = 0;
  m_muxer.reset();
  m_encoder.reset();
}
