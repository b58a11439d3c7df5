// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/ffmpeg/CFfmpegAudioMuxer.h"

#include "platform/dshow/ErrnoResult.h"
#include "platform/dshow/ffmpeg/ContainerFields.h"
#include "platform/dshow/ffmpeg/FfmpegAudioTags.h"
#include "platform/dshow/ffmpeg/FfmpegResult.h"
#include "platform/win32/win32_debug.h"

#include <cstring>

namespace {

// Muxes one audio stream, its tags and its cover through libavformat into the caller's descriptor.
// Open builds the context, writes the header and sends a picture stream's only packet; Write then
// takes the audio packets, and Finish writes the trailer and adds the fields that go in behind the
// muxer's back. Finish also drops the context, after which Write and Finish return E_UNEXPECTED.
// The two indices here hold only because Open creates the audio stream before the picture stream.
constexpr int kAudioStream = 0;
constexpr int kCoverStream = 1;

// These two types carry the cover as a metadata comment, so Open gives them no picture stream.
bool IsOgg(AudioFileType type) { return type == AudioFileType::kOpus || type == AudioFileType::kVorbis; }

// The match is exact and case-sensitive. Any other type gives AV_CODEC_ID_NONE, which TakesCover
// turns down, so outside Ogg such a cover is left out and the file is still written.
AVCodecID PictureCodec(const std::string& mimeType) {
  if (mimeType == "image/jpeg") return AV_CODEC_ID_MJPEG;
  if (mimeType == "image/png") return AV_CODEC_ID_PNG;
  if (mimeType == "image/gif") return AV_CODEC_ID_GIF;
  if (mimeType == "image/bmp") return AV_CODEC_ID_BMP;
  if (mimeType == "image/webp") return AV_CODEC_ID_WEBP;
  return AV_CODEC_ID_NONE;
}

// MP4's covr holds JPEG, PNG or BMP only.
bool TakesCover(AudioFileType type, AVCodecID codec) {
  if (codec == AV_CODEC_ID_NONE) return false;
  if (type == AudioFileType::kAac)
    return codec == AV_CODEC_ID_MJPEG || codec == AV_CODEC_ID_PNG || codec == AV_CODEC_ID_BMP;
  // A GIF cover thus gets a stream in MP3 or FLAC, but none in MP4.
  return true;
}

}  // namespace

// For the calls that write through m_io, where the cause may be the file; calls that only allocate
// or copy report through FfmpegResult directly.
HRESULT CFfmpegAudioMuxer::Failure(int error, const char* call) const {
  // The file's own errno says more than what FFmpeg made of it.
  if (m_io.Error() != 0) {
    DebugTrace("ffmpeg", "%s failed writing the file", call);
    return HResultFromErrno(m_io.Error());
  }
  return FfmpegResult(error, call);
}

HRESULT CFfmpegAudioMuxer::Open(int fd, AudioFileType type, const AVCodecParameters& audio, AVRational timeBase,
                                const CAudioTags& tags) {
  const AvFormatLibrary* avformat = AvFormatLibrary::Get();
  if (!avformat) return FfmpegFailure(E_FAIL, "libavformat is not available");
  m_fd = fd;
  m_type = type;
  m_tags = tags;
  HRESULT hr = m_io.Open(fd, CFfmpegFileIo::Mode::kWrite);
  if (FAILED(hr)) return hr;
  // The muxer is chosen by name, as there is no file name to guess it from.
  int error = avformat->alloc_output_context(AVInOut(m_context), nullptr, AudioFileMuxerName(type), nullptr);
  if (error < 0) return FfmpegResult(error, "avformat_alloc_output_context2");
  // Has to be set before write_header, which already writes through it.
  m_context->pb = m_io.Context();

  AVStream* stream = avformat->new_stream(m_context.get(), nullptr);
  if (!stream) return FfmpegOutOfMemory("avformat_new_stream");
  error = avcodec_parameters_copy(stream->codecpar, &audio);
  if (error < 0) return FfmpegResult(error, "avcodec_parameters_copy");
  stream->codecpar->codec_tag = 0;  // the muxer's own, not the one of a file copied from
  stream->time_base = timeBase;
  // Kept apart from the stream's own time base, which is only a wish until write_header: the muxer
  // may replace it there, and Write converts from this one.
  m_timeBase = timeBase;

  const AVCodecID pictureCodec = tags.cover ? PictureCodec(tags.cover->mimeType) : AV_CODEC_ID_NONE;
  const bool coverStream = !IsOgg(type) && TakesCover(type, pictureCodec);
  if (coverStream) {
    AVStream* picture = avformat->new_stream(m_context.get(), nullptr);
    if (!picture) return FfmpegOutOfMemory("avformat_new_stream");
    picture->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    picture->codecpar->codec_id = pictureCodec;
    // Muxers refuse a picture without its size; one that does not read is
    // given the least.
    const CPictureSize size = PictureSize(tags.cover->data);
    picture->codecpar->width = size.width > 0 ? size.width : 1;
    picture->codecpar->height = size.height > 0 ? size.height : 1;
    picture->disposition = AV_DISPOSITION_ATTACHED_PIC;
    picture->time_base = AVRational{1, 90000};
    // ID3's and FLAC's picture type 3, by the name libavformat gives it.
    av_dict_set(&picture->metadata, "comment", "Cover (front)", 0);  // the stream's own, freed with it
  }

  AVDictionaryPtr metadata = MuxerMetadata(tags, type);
  if (IsOgg(type) && tags.cover) {
    av_dict_set(AVInOut(metadata), "METADATA_BLOCK_PICTURE", MetadataBlockPicture(*tags.cover).c_str(), 0);
  }
  // The context owns the dictionary from here and frees it, so every tag must have been set before
  // this line.
  m_context->metadata = metadata.release();

  AVDictionaryPtr options;
  if (type == AudioFileType::kMp3) {
    // Car stereos and many players read no ID3v2.4.
    av_dict_set(AVInOut(options), "id3v2_version", "3", 0);
    // Room in the tag for the COMM frame that the muxer cannot write.
    if (!tags.comment.empty())
      m_context->metadata_header_padding = static_cast<int>(Id3CommentFrame(tags.comment).size());
  }
  // Streams, metadata and padding must all be in place by now. The options that the muxer used are
  // taken out of the dictionary, and what is left is freed with it.
  error = avformat->write_header(m_context.get(), AVInOut(options));
  if (error < 0) return Failure(error, "avformat_write_header");
  // Sent before Open returns, so the picture is ahead of all audio packets.
  if (coverStream) return WriteCover(*tags.cover);
  return S_OK;
}

HRESULT CFfmpegAudioMuxer::WriteCover(const CCoverPicture& cover) {
  AVPacketPtr packet(av_packet_alloc());
  if (!packet) return FfmpegOutOfMemory("av_packet_alloc");
  // The packet gets a buffer of its own with the padding FFmpeg expects, and the cover's bytes are
  // copied in. The size is passed as an int, so it has to fit one.
  int error = av_new_packet(packet.get(), static_cast<int>(cover.data.size()));
  if (error < 0) return FfmpegResult(error, "av_new_packet");
  std::memcpy(packet->data, cover.data.data(), cover.data.size());
  packet->stream_index = kCoverStream;
  packet->flags |= AV_PKT_FLAG_KEY;
  error = AvFormatLibrary::Get()->write_frame(m_context.get(), packet.get());
  return error < 0 ? Failure(error, "av_write_frame (cover)") : S_OK;
}

// Changes the packet in place: its stream index, and its times from m_timeBase to the stream's.
// With 1/48000 and a stream base of 1/1000, a time of 96000 becomes 2000. Passing the same packet
// again would rescale it twice.
HRESULT CFfmpegAudioMuxer::Write(AVPacket& packet) {
  if (!m_context) return E_UNEXPECTED;
  packet.stream_index = kAudioStream;
  av_packet_rescale_ts(&packet, m_timeBase, m_context->streams[kAudioStream]->time_base);
  const int error = AvFormatLibrary::Get()->write_frame(m_context.get(), &packet);
  return error < 0 ? Failure(error, "av_write_frame") : S_OK;
}

HRESULT CFfmpegAudioMuxer::Finish() {
  if (!m_context) return E_UNEXPECTED;
  const AvFormatLibrary* avformat = AvFormatLibrary::Get();
  int error = avformat->write_trailer(m_context.get());
  if (error < 0) return Failure(error, "av_write_trailer");
  // The end of the trailer may still be in the I/O buffer. The flush returns nothing, so a failed
  // write shows only in m_io.Error().
  avformat->io_flush(m_io.Context());
  if (m_io.Error() != 0) return HResultFromErrno(m_io.Error());
  // The muxer is done with the file before the steps below change it through the descriptor.
  m_context.reset();
  // Open reserved the padding from the size of this same frame, so the comment must not change in
  // between.
  if (m_type == AudioFileType::kMp3 && !m_tags.comment.empty()) {
    if (int failure = PutId3FrameInPadding(m_fd, Id3CommentFrame(m_tags.comment))) {
      DebugTrace("ffmpeg", "the ID3 comment frame could not be written: errno %d", failure);
      return HResultFromErrno(failure);
    }
  }
  // The gain is read only now, which is why SetReplayGain still counts up to this call.
  if (m_type == AudioFileType::kAac) {
    if (int failure = AppendMp4FreeformAtoms(m_fd, ReplayGainFields(m_tags.replayGain, AudioFileType::kAac))) {
      DebugTrace("ffmpeg", "the MP4 freeform atoms could not be written: errno %d", failure);
      return HResultFromErrno(failure);
    }
  }
  return S_OK;
}
