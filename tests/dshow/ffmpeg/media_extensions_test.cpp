// SPDX-License-Identifier: GPL-3.0-or-later
// What libavformat on this machine offers the scan: the extensions of the
// formats that hold audio, and none of those that cannot.
#include "platform/dshow/ffmpeg/FfmpegMediaExtensions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(FfmpegMediaExtensions, ListsTheAudioAndVideoFormatsAndNothingElse) {
  const std::vector<std::string> extensions = FfmpegMediaExtensions();
  ASSERT_FALSE(extensions.empty());
  EXPECT_TRUE(std::is_sorted(extensions.begin(), extensions.end()));
  EXPECT_EQ(std::adjacent_find(extensions.begin(), extensions.end()), extensions.end()) << "each once";
  for (const std::string& extension : extensions) {
    EXPECT_FALSE(extension.empty());
    EXPECT_EQ(extension.find_first_of(".,ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos) << extension;
  }
  const auto has = [&](const std::string& extension) {
    return std::binary_search(extensions.begin(), extensions.end(), extension);
  };
  for (const char* audio :
       {"flac", "ogg", "oga", "opus", "m4a", "m4b", "mp4", "aac", "ac3", "mka", "mkv", "webm", "aif", "aiff",
        "au",   "wv",  "ape", "mp2",  "amr", "3gp", "mov", "ts",  "mp3", "wav", "wma", "avi",  "mpg"})
    EXPECT_TRUE(has(audio)) << audio;
  // Pictures, subtitles, text, playlists and raw video hold no audio.
  for (const char* other :
       {"txt", "jpg", "png", "gif", "srt", "vtt", "ass", "sub", "m3u8", "mpd", "h264", "yuv", "y4m", "nfo"})
    EXPECT_FALSE(has(other)) << other;
}

}  // namespace
