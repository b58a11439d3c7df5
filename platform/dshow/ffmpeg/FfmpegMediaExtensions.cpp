// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/ffmpeg/FfmpegMediaExtensions.h"

#include "platform/dshow/ffmpeg/AvFormatLibrary.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <set>
#include <string_view>

namespace {

// The items of a comma-separated list such as "mov,mp4,m4a", each as given.
template <typename Each>
void ForEachItem(const char* list, Each each) {
  if (!list) return;
  std::string_view rest(list);
  for (;;) {
    const std::size_t comma = rest.find(',');
    // Without a comma the count is npos and the item is all that remains: "mov,mp4" gives "mov",
    // then "mp4", and the loop ends.
    const std::string_view item = rest.substr(0, comma);
    if (!item.empty()) each(item);
    if (comma == std::string_view::npos) return;
    rest.remove_prefix(comma + 1);
  }
}

// The set drops extensions that several formats share and keeps them sorted, which the final
// result relies on. Lowering the case first makes "MP3" and "mp3" one entry.
void AddExtensions(std::set<std::string>& extensions, const char* list) {
  ForEachItem(list, [&](std::string_view item) {
    std::string extension(item);
    for (char& c : extension)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    extensions.insert(std::move(extension));
  });
}

bool WritesOneFileWithAudio(const AVOutputFormat& muxer) {
  // AVFMT_NOFILE muxers write playlists and segments (hls, dash) or no file.
  return muxer.audio_codec != AV_CODEC_ID_NONE && !(muxer.flags & AVFMT_NOFILE);
}

// One matching name in the demuxer's list is enough. A demuxer named "ape" passes because an audio
// codec has that name too; a container's name that no codec bears does not.
bool NamedAfterAnAudioCodec(const AVInputFormat& demuxer) {
  bool audio = false;
  ForEachItem(demuxer.name, [&](std::string_view name) {
    // The item is a view into the longer list with no terminator of its own, so it is copied
    // before going to a C function.
    const AVCodecDescriptor* codec = avcodec_descriptor_get_by_name(std::string(name).c_str());
    audio = audio || (codec && codec->type == AVMEDIA_TYPE_AUDIO);
  });
  return audio;
}

}  // namespace

std::vector<std::string> FfmpegMediaExtensions() {
  const AvFormatLibrary* avformat = AvFormatLibrary::Get();
  if (!avformat) return {};
  std::set<std::string> extensions;
  void* position = nullptr;
  while (const AVOutputFormat* muxer = avformat->muxer_iterate(&position))
    if (WritesOneFileWithAudio(*muxer)) AddExtensions(extensions, muxer->extensions);
  // The iterator keeps its place in this variable, so it must be null again before the walk over
  // the demuxers starts.
  position = nullptr;
  while (const AVInputFormat* demuxer = avformat->demuxer_iterate(&position))
    if (NamedAfterAnAudioCodec(*demuxer)) AddExtensions(extensions, demuxer->extensions);
  return {extensions.begin(), extensions.end()};
}
