// SPDX-License-Identifier: GPL-3.0-or-later
// Writes PCM as an audio file of an AudioFileType (MP3, Ogg Opus, AAC in
// MP4, FLAC, Ogg Vorbis) at one of its settings, with tags and a cover,
// streaming: memory stays the same however long the input. The converter's
// graph wraps it in a filter (CFfmpegAudioFileRenderer); the recorder uses
// it as it is, without COM.
//
// Contract:
// - Open, then Write as often as the input comes (any chunk size: a frame
//   cut between two writes is joined), then Finish, which encodes what is
//   left, writes the container's end and puts the file in the target's
//   place atomically (CReplacementFile): an existing target is replaced
//   only then, keeping its permissions. Until Finish succeeds the target
//   stays as it was; Discard, the destructor, or any failure leave no trace
//   of the new file.
// - With measureLoudness, the input's loudness is measured as it is written
//   (CLoudnessMeter, on a thread of its own beside the encoding:
//   CLoudnessMeterThread), and Loudness() gives it after Finish; with
//   writeTrackGain, Finish also writes its ReplayGain into the file's tags.
//   MP4 has its tags at the end; the others have their ReplayGain fields
//   made by Open at the width of every value and written over at Finish
//   (ReplayGainPatch.h), before the file takes the target's place. Only a
//   value that is missing (silence has no gain) makes Finish write the file
//   once more without its field, a copy of the encoded packets.
// - With reserveAlbumGain too, the album's fields are there as well, for
//   the album's gain to be written later (UpdateReplayGain); until then
//   they hold the track's values, which players fall back to anyway.
// - Failures are HRESULTs: the file's own (HRESULT_FROM_WIN32 of
//   ERROR_DISK_FULL, ERROR_ACCESS_DENIED, ERROR_PATH_NOT_FOUND...) when the
//   file system refused, VFW_E_TYPE_NOT_ACCEPTED for an input that is not
//   PCM (DescribePcmInput) or an encoder this FFmpeg lacks, else FFmpeg's
//   (FfmpegResult.h). After a failure every call but Discard fails the same
//   way.
// - One thread at a time; every call blocks on encoding and the file.
#pragma once

#include "platform/dshow/ffmpeg/AudioFileSettings.h"
#include "platform/dshow/ffmpeg/CAudioTags.h"
#include "platform/dshow/ffmpeg/CFfmpegAudioMuxer.h"
#include "platform/dshow/ffmpeg/CFfmpegPacketEncoder.h"
#include "platform/dshow/ffmpeg/CLoudnessMeterThread.h"
#include "platform/dshow/ffmpeg/CPcmInput.h"
#include "platform/dshow/ffmpeg/CWaveFormatBlock.h"
#include "platform/posix/CReplacementFile.h"

#include <memory>
#include <optional>
#include <span>
#include <string>

struct CAudioFileOptions {
  bool measureLoudness = false;
  bool writeTrackGain = false;    // implies measureLoudness
  bool reserveAlbumGain = false;  // with writeTrackGain
  // What has the target's name at Finish is replaced; without, it stays as
  // it was and Finish fails with HRESULT_FROM_WIN32(ERROR_FILE_EXISTS).
  bool replaceExisting = true;
};

class CFfmpegAudioFileWriter {
 public:
  CFfmpegAudioFileWriter() = default;
  ~CFfmpegAudioFileWriter() { Discard(); }
  CFfmpegAudioFileWriter(const CFfmpegAudioFileWriter&) = delete;
  CFfmpegAudioFileWriter& operator=(const CFfmpegAudioFileWriter&) = delete;

  // Starts the file for `target` (a path, bytes as they are), encoding
  // `input` (WAVE_FORMAT_PCM, WAVE_FORMAT_IEEE_FLOAT or WAVE_FORMAT_EXTENSIBLE
  // of either) by `setting`, with `tags` (their ReplayGain values too, unless
  // writeTrackGain replaces the track's).
  HRESULT Open(const std::string& target, const AudioFileSetting& setting, const CWaveFormatBlock& input,
               const CAudioTags& tags, const CAudioFileOptions& options = {});
  HRESULT Write(std::span<const BYTE> pcm);
  HRESULT Finish();
  void Discard();

  // Whether Open takes `input`.
  static bool AcceptsInput(const CWaveFormatBlock& input);

  // The sample frames written so far, at the input's rate.
  LONGLONG InputFrames() const { return m_inputFrames; }
  // After a Finish with measureLoudness; null otherwise.
  std::shared_ptr<const CLoudnessMeasurement> Loudness() const { return m_loudness; }

 private:
  HRESULT Fail(HRESULT hr);
  HRESULT Encode(const uint8_t* frames, int count);
  // The file with `gain` in its tags into the target's place: over the
  // fields Open made where it can, else by writing the file once more.
  HRESULT WriteReplayGainAndCommit(const CReplayGain& gain);
  HRESULT RewriteWithReplayGainAndCommit(const CReplayGain& gain);
  // `file` into the target's place, as the options say: 0 or errno.
  int Commit(CReplacementFile& file) const;

  HRESULT m_failure = S_OK;
  bool m_open = false;
  std::string m_target;
  AudioFileSetting m_setting;
  CAudioTags m_tags;
  CReplayGain m_writtenGain;  // what Open wrote, reserved fields included
  CAudioFileOptions m_options;
  CReplacementFile m_file;
  std::optional<CPcmFrames> m_frames;
  std::optional<CFfmpegPacketEncoder> m_encoder;
  std::optional<CFfmpegAudioMuxer> m_muxer;
  std::optional<CLoudnessMeterThread> m_meter;
  std::shared_ptr<const CLoudnessMeasurement> m_loudness;
  LONGLONG m_inputFrames = 0;
};
