// SPDX-License-Identifier: GPL-3.0-or-later
// Writes PCM as an audio file of an AudioFileType at one of its settings,
// with tags, as CFfmpegAudioFileWriter does (the same encoder and muxer),
// for a caller that must know the file is whole before it takes the
// target's place: the recorder, which removes a take once it is saved.
//
// While the input is encoded, the encoder's packets go into the file and
// are decoded on a second thread (CFfmpegPacketCheck), which counts the
// samples they decode to and sums them up. Finish ends the file and walks it
// with the demuxer (WalkFilePackets): the file is whole when it gives back
// every packet that was decoded, byte for byte. That costs the encoding's
// time and a demuxer's pass, not a second decoding after it.
//
// Contract:
// - Open, then Write as often as the input comes (any chunk size: a frame
//   cut between two writes is joined), then Finish, then Commit, which puts
//   the file in the target's place atomically (CReplacementFile), replacing
//   what has the name and keeping its permissions. Until Commit succeeds the
//   target stays as it was; the file is unnamed where the file system
//   allows it, else under a short hidden name of its own, never one that
//   anything else has. Discard, the destructor, or any failure leave no
//   trace of the new file.
// - Failures are HRESULTs as CFfmpegAudioFileWriter's;
//   HRESULT_FROM_WIN32(ERROR_FILE_INVALID) when the file read back does not
//   hold what was encoded. After a failure every call but Discard fails the
//   same way.
// - One thread at a time (the thread that writes and checks is the
//   object's own); every call blocks on encoding and the file.
#pragma once

#include "platform/dshow/ffmpeg/AudioFileSettings.h"
#include "platform/dshow/ffmpeg/CAudioTags.h"
#include "platform/dshow/ffmpeg/CFfmpegAudioMuxer.h"
#include "platform/dshow/ffmpeg/CFfmpegPacketCheck.h"
#include "platform/dshow/ffmpeg/CFfmpegPacketEncoder.h"
#include "platform/dshow/ffmpeg/CPcmInput.h"
#include "platform/dshow/ffmpeg/CWaveFormatBlock.h"
#include "platform/dshow/ffmpeg/FfmpegPacketWalk.h"
#include "platform/posix/CReplacementFile.h"

#include <optional>
#include <span>
#include <string>

class CFfmpegCheckedAudioFileWriter {
 public:
  CFfmpegCheckedAudioFileWriter() = default;
  ~CFfmpegCheckedAudioFileWriter() { Discard(); }
  CFfmpegCheckedAudioFileWriter(const CFfmpegCheckedAudioFileWriter&) = delete;
  CFfmpegCheckedAudioFileWriter& operator=(const CFfmpegCheckedAudioFileWriter&) = delete;

  // Starts the file for `target` (a path, bytes as they are; a link there
  // is replaced, not followed), encoding `input` by `setting`, with `tags`.
  HRESULT Open(const std::string& target, const AudioFileSetting& setting, const CWaveFormatBlock& input,
               const CAudioTags& tags);
  HRESULT Write(std::span<const BYTE> pcm);
  // Encodes what is left, ends the file and reads it back, `progress`
  // hearing how far the reading is (0 to 1): S_OK when it holds all that was
  // encoded, S_FALSE when `progress` stopped the reading (the file is then
  // discarded), else a failure.
  HRESULT Finish(const FfmpegWalkProgress& progress);
  // After a Finish that gave S_OK: the seconds of audio the file decodes to.
  double DecodedSeconds() const;
  // After a Finish that gave S_OK: puts the file in the target's place.
  HRESULT Commit();
  void Discard();

 private:
  HRESULT Fail(HRESULT hr);
  HRESULT Encode(const uint8_t* frames, int count);

  HRESULT m_failure = S_OK;
  bool m_open = false;
  bool m_checked = false;
  CReplacementFile m_file;
  std::optional<CPcmFrames> m_frames;
  std::optional<CFfmpegPacketEncoder> m_encoder;
  std::optional<CFfmpegAudioMuxer> m_muxer;
  std::optional<CFfmpegPacketCheck> m_check;
};
