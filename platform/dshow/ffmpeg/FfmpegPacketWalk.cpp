// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/ffmpeg/FfmpegPacketWalk.h"

#include "platform/dshow/ErrnoResult.h"
#include "platform/dshow/dshow_types.h"
#include "platform/dshow/ffmpeg/CFfmpegFileIo.h"
#include "platform/dshow/ffmpeg/FfmpegAllocationLimit.h"
#include "platform/dshow/ffmpeg/FfmpegHandles.h"
#include "platform/dshow/ffmpeg/FfmpegResult.h"

extern "C" {
#include <libavutil/crc.h>
}

#include <sys/stat.h>

#include <algorithm>

// Reduces packets to a count, a byte total and a running CRC, so that two sequences can be
// compared without keeping them. Add continues the CRC from its last value, which makes it depend
// on the order of the packets. WalkFilePackets opens the descriptor through the layer's own I/O,
// lets libavformat split the file into packets and passes those of stream 0 to Add.
void FfmpegPacketSummary::Add(const AVPacket& packet) {
  if (packet.size <= 0) return;
  ++packets;
  bytes += static_cast<std::uint64_t>(packet.size);
  crc = av_crc(av_crc_get_table(AV_CRC_32_IEEE_LE), crc, packet.data, static_cast<std::size_t>(packet.size));
}

HRESULT WalkFilePackets(int fd, FfmpegPacketSummary& summary, const FfmpegWalkProgress& progress) {
  summary = {};
  LimitFfmpegAllocations();
  const AvFormatLibrary* avformat = AvFormatLibrary::Get();
  if (!avformat) return FfmpegFailure(E_FAIL, "libavformat is not available");
  struct stat file {};
  if (::fstat(fd, &file) != 0) return HResultFromErrno(errno);
  // At least 1, so that an empty file does not make the progress a division by zero.
  const double size = static_cast<double>(std::max<off_t>(file.st_size, 1));
  CFfmpegFileIo io;
  HRESULT hr = io.Open(fd, CFfmpegFileIo::Mode::kRead);
  if (FAILED(hr)) return hr;
  // Declared after `io`, so it is destroyed first and never outlives the I/O context it points to.
  AVFormatContextPtr context(avformat->alloc_context());
  if (!context) return FfmpegOutOfMemory("avformat_alloc_context");
  context->pb = io.Context();
  context->flags |= AVFMT_FLAG_CUSTOM_IO;
  // On failure avformat_open_input frees the context and clears the owner.
  int error = avformat->open_input(AVInOut(context), nullptr, nullptr, nullptr);
  // The I/O object's errno, when set, names the cause more exactly than the demuxer's error.
  if (error < 0) return io.Error() ? HResultFromErrno(io.Error()) : FfmpegResult(error, "avformat_open_input");
  if (context->nb_streams == 0) return FfmpegFailure(VFW_E_INVALID_FILE_FORMAT, "the file has no stream");
  AVPacketPtr packet(av_packet_alloc());
  if (!packet) return FfmpegOutOfMemory("av_packet_alloc");
  for (;;) {
    // Byte 250 of 1000 reports 0.25; an unknown position is negative and reports 0, as does the
    // new packet before the first read.
    if (!progress(static_cast<double>(packet->pos > 0 ? packet->pos : 0) / size)) return S_FALSE;
    error = avformat->read_frame(context.get(), packet.get());
    if (error == AVERROR_EOF) break;
    if (error < 0) return io.Error() ? HResultFromErrno(io.Error()) : FfmpegResult(error, "av_read_frame");
    if (packet->stream_index == 0) summary.Add(*packet);
    // The position stays for the next report.
    const int64_t position = packet->pos;
    av_packet_unref(packet.get());
    packet->pos = position;
  }
  // A failed read can look like the end of the file to a demuxer, so the sums count as complete
  // only when the I/O had no error.
  return io.Error() ? HResultFromErrno(io.Error()) : S_OK;
}
