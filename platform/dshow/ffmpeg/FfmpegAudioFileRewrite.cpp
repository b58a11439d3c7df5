// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/ffmpeg/FfmpegAudioFileRewrite.h"

#include "platform/dshow/ErrnoResult.h"
#include "platform/dshow/dshow_types.h"
#include "platform/dshow/ffmpeg/CFfmpegAudioMuxer.h"
#include "platform/dshow/ffmpeg/CFfmpegFileIo.h"
#include "platform/dshow/ffmpeg/FfmpegAllocationLimit.h"
#include "platform/dshow/ffmpeg/FfmpegAudioTags.h"
#include "platform/dshow/ffmpeg/FfmpegResult.h"
#include "platform/posix/CReplacementFile.h"
#include "platform/posix/UniqueFd.h"

#include <fcntl.h>

#include <cstring>
#include <optional>

namespace {

// The type of a file the layer wrote, from its container and codec.
std::optional<AudioFileType> TypeOf(const AVFormatContext& file, const AVStream& audio) {
  const char* container = file.iformat->name;
  const AVCodecID codec = audio.codecpar->codec_id;
  if (std::strcmp(container, "mp3") == 0) return AudioFileType::kMp3;
  if (std::strcmp(container, "flac") == 0) return AudioFileType::kFlac;
  // Ogg carries several codecs, so the container's name alone does not settle the type.
  if (std::strcmp(container, "ogg") == 0 && codec == AV_CODEC_ID_OPUS) return AudioFileType::kOpus;
  if (std::strcmp(container, "ogg") == 0 && codec == AV_CODEC_ID_VORBIS) return AudioFileType::kVorbis;
  // libavformat's MP4 demuxer goes by a list of names, "mov,mp4,m4a,...", so this one is searched
  // and not compared whole.
  if (std::strstr(container, "mp4") && codec == AV_CODEC_ID_AAC) return AudioFileType::kAac;
  return std::nullopt;
}

}  // namespace

HRESULT CopyAudioFileWithTags(int input, int output, const std::function<void(CAudioTags&)>& edit) {
  LimitFfmpegAllocations();
  const AvFormatLibrary* avformat = AvFormatLibrary::Get();
  if (!avformat) return FfmpegFailure(E_FAIL, "libavformat is not available");
  // Declared before `file`, so destroyed after it: the format context still points to this I/O
  // while it is being closed.
  CFfmpegFileIo io;
  HRESULT hr = io.Open(input, CFfmpegFileIo::Mode::kRead);
  if (FAILED(hr)) return hr;
  AVFormatContextPtr file(avformat->alloc_context());
  if (!file) return FfmpegOutOfMemory("avformat_alloc_context");
  file->pb = io.Context();
  // The flag tells libavformat that `pb` is the caller's and not its own to close.
  file->flags |= AVFMT_FLAG_CUSTOM_IO;
  // On failure avformat_open_input frees the context and clears the owner.
  int error = avformat->open_input(AVInOut(file), nullptr, nullptr, nullptr);
  if (error < 0) return FfmpegResult(error, "avformat_open_input");
  error = avformat->find_stream_info(file.get(), nullptr);
  if (error < 0) return FfmpegResult(error, "avformat_find_stream_info");
  const int index = avformat->find_best_stream(file.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (index < 0) return FfmpegResult(index, "av_find_best_stream");
  const AVStream& audio = *file->streams[index];
  const std::optional<AudioFileType> type = TypeOf(*file, audio);
  if (!type) return FfmpegFailure(VFW_E_UNSUPPORTED_STREAM, "not a file whose tags the layer writes");

  CAudioTags tags = ReadAudioTags(*file, audio);
  // The edit has to come before the muxer opens, which is given the finished tags.
  edit(tags);
  CFfmpegAudioMuxer muxer;
  // Packets are handed on with the timestamps they were read with, so the muxer gets the input
  // stream's time base.
  hr = muxer.Open(output, *type, *audio.codecpar, audio.time_base, tags);
  if (FAILED(hr)) return hr;
  AVPacketPtr packet(av_packet_alloc());
  if (!packet) return FfmpegOutOfMemory("av_packet_alloc");
  for (;;) {
    error = avformat->read_frame(file.get(), packet.get());
    if (error == AVERROR_EOF) break;
    // An errno kept by the file I/O says more than FFmpeg's code for the same failure, so it goes
    // first.
    if (error < 0) return io.Error() ? HResultFromErrno(io.Error()) : FfmpegResult(error, "av_read_frame");
    // Other streams' packets are dropped, an attached picture's among them; the cover travels in
    // `tags`.
    if (packet->stream_index == index) hr = muxer.Write(*packet);
    // Released before the result is looked at, so a failed write leaves no packet data behind.
    av_packet_unref(packet.get());
    if (FAILED(hr)) return hr;
  }
  // Reached only when the input was read to its end and each audio packet was written.
  return muxer.Finish();
}

HRESULT RewriteAudioFileTags(const std::string& path, const std::function<void(CAudioTags&)>& edit) {
  // With O_NONBLOCK, opening a FIFO for reading returns at once and does not wait for a writer.
  UniqueFd input(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!input) return HResultFromErrno(errno);
  CReplacementFile output;
  if (int error = output.Open(path)) return HResultFromErrno(error);
  HRESULT hr = CopyAudioFileWithTags(input.Get(), output.Descriptor(), edit);
  if (FAILED(hr)) return hr;
  // The commit comes last, after the muxer has finished, so a partial copy never takes the file's
  // place.
  if (int error = output.Commit()) return HResultFromErrno(error);
  return S_OK;
}
