// SPDX-License-Identifier: GPL-3.0-or-later
// One audio stream and its tags into a file of an AudioFileType, through
// libavformat's muxer for it: mp3 (ID3v2.3 first, then the Xing/LAME frame
// that it fills in at the end with the encoder's delay and padding), opus
// and ogg (Ogg Opus, Ogg Vorbis), ipod (MP4 for .m4a) and flac.
//
// The cover goes in as the muxer's attached picture where it takes one
// (ID3 APIC and the FLAC PICTURE block, front cover; MP4 covr) and as a
// METADATA_BLOCK_PICTURE comment in Ogg; MP3's comment and MP4's freeform
// atoms are added to what the muxer wrote (ContainerFields.h).
//
// The file is the caller's descriptor, written from its start; the muxer
// needs to seek in it. One thread at a time; every call blocks on the file.
#pragma once

#include "platform/dshow/ffmpeg/AudioFileSettings.h"
#include "platform/dshow/ffmpeg/CAudioTags.h"
#include "platform/dshow/ffmpeg/CFfmpegFileIo.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

class CFfmpegAudioMuxer {
 public:
  CFfmpegAudioMuxer() = default;
  CFfmpegAudioMuxer(const CFfmpegAudioMuxer&) = delete;
  CFfmpegAudioMuxer& operator=(const CFfmpegAudioMuxer&) = delete;

  // Writes the header: the stream `audio`, whose packets' times are in
  // `timeBase`, and `tags`. The file's own failure (disk full...) as its
  // HRESULT, else the muxer's.
  HRESULT Open(int fd, AudioFileType type, const AVCodecParameters& audio, AVRational timeBase, const CAudioTags& tags);
  // The next packet of the stream; it stays the caller's.
  HRESULT Write(AVPacket& packet);
  // Changes the ReplayGain values written at the end, which only MP4 holds
  // there; the others have written theirs with the header.
  void SetReplayGain(const CReplayGain& gain) { m_tags.replayGain = gain; }
  // Writes the trailer and what the muxer could not write.
  HRESULT Finish();

 private:
  HRESULT Failure(int error, const char* call) const;
  HRESULT WriteCover(const CCoverPicture& cover);

  CFfmpegFileIo m_io;
  AVOutputContextPtr m_context;
  int m_fd = -1;
  AudioFileType m_type = AudioFileType::kFlac;
  CAudioTags m_tags;
  AVRational m_timeBase{1, 1};
};
