// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/ffmpeg/FfmpegInfoTags.h"

#include "platform/dshow/riff_info.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

namespace {

struct CInfoKey {
  DWORD id;
  const char* key;  // libavformat's generic name, which its demuxers map their own tags to
};

constexpr CInfoKey kInfoKeys[] = {
    {FourCc("INAM"), "title"}, {FourCc("IART"), "artist"}, {FourCc("IPRD"), "album"},   {FourCc("IPRT"), "track"},
    {FourCc("ICRD"), "date"},  {FourCc("IGNR"), "genre"},  {FourCc("ICMT"), "comment"},
};

const char* Lookup(const AVDictionary* metadata, const char* key) {
  // Without AV_DICT_MATCH_CASE the key matches in any case.
  const AVDictionaryEntry* entry = av_dict_get(metadata, key, nullptr, 0);
  // An empty value counts as missing, so an empty tag on the file still lets the stream's be used.
  return entry && entry->value && entry->value[0] ? entry->value : nullptr;
}

}  // namespace

CInfoTags ReadInfoTags(const AVFormatContext& file, const AVStream& stream) {
  CInfoTags tags;
  for (const CInfoKey& info : kInfoKeys) {
    const char* text = Lookup(file.metadata, info.key);
    if (!text) text = Lookup(stream.metadata, info.key);
    // The text is copied into the map, which therefore stays valid after the file is closed.
    if (text) tags.emplace(info.id, text);
  }
  return tags;
}
