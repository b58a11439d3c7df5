// SPDX-License-Identifier: GPL-3.0-or-later
// The opening that the audio file writers share: the type's encoder at its
// setting, the new file for the target, and the type's muxer on it with
// the tags, ready for the encoder's packets.
//
// Thread: the caller's; blocks on the file and the encoder's set-up.
#pragma once

#include "platform/dshow/ffmpeg/AudioFileSettings.h"
#include "platform/dshow/ffmpeg/CAudioTags.h"
#include "platform/dshow/ffmpeg/CFfmpegAudioMuxer.h"
#include "platform/dshow/ffmpeg/CFfmpegPacketEncoder.h"
#include "platform/dshow/ffmpeg/CPcmInput.h"
#include "platform/posix/CReplacementFile.h"

#include <string>

// Opens `encoder`, `file` for `target` and `muxer` on it; the first
// failure is returned (the file's own as HRESULT_FROM_WIN32), and what was
// opened is left for the caller to discard.
HRESULT OpenAudioFile(const std::string& target, const AudioFileSetting& setting, const PcmInputFormat& input,
                      const CAudioTags& tags, CFfmpegPacketEncoder& encoder, CReplacementFile& file,
                      CFfmpegAudioMuxer& muxer);
