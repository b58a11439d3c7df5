// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/ffmpeg/AudioFileOpening.h"

#include "platform/dshow/ErrnoResult.h"
#include "platform/dshow/ffmpeg/FfmpegResult.h"

// Opens the encoder, then the output file, then the muxer that joins them, and returns the first
// failure as an HRESULT. It undoes nothing itself: what was opened stays in the caller's objects.
HRESULT OpenAudioFile(const std::string& target, const AudioFileSetting& setting, const PcmInputFormat& input,
                      const CAudioTags& tags, CFfmpegPacketEncoder& encoder, CReplacementFile& file,
                      CFfmpegAudioMuxer& muxer) {
  // First, so that settings the encoder refuses end the call before the file is opened.
  HRESULT hr = encoder.Open(setting, input);
  if (FAILED(hr)) return hr;
  if (const int error = file.Open(target)) return HResultFromErrno(error);
  AVPtr<AVCodecParameters, avcodec_parameters_free> parameters(avcodec_parameters_alloc());
  if (!parameters) return FfmpegOutOfMemory("avcodec_parameters_alloc");
  // Needs the opened encoder; the copy is freed on return.
  const int error = avcodec_parameters_from_context(parameters.get(), &encoder.Codec());
  if (error < 0) return FfmpegResult(error, "avcodec_parameters_from_context");
  return muxer.Open(file.Descriptor(), setting.type, *parameters, encoder.TimeBase(), tags);
}
