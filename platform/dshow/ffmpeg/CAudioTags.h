// SPDX-License-Identifier: GPL-3.0-or-later
// What a converted or recorded file carries besides its audio: the tags
// every output type keeps, the front cover and the ReplayGain values. Each
// writer puts them in its container's own form (FfmpegAudioTags.h); texts
// are UTF-8 here. A value type.
#pragma once

#include "platform/win32/win32_types.h"

#include <optional>
#include <string>
#include <vector>

struct CCoverPicture {
  std::vector<BYTE> data;  // the image file as it is
  std::string mimeType;    // "image/jpeg", "image/png"
  bool operator==(const CCoverPicture&) const = default;
};

// ReplayGain 2.0: gains in dB towards -18 LUFS, peaks as a share of full
// scale (1.0).
struct CReplayGain {
  std::optional<double> trackGain;
  std::optional<double> trackPeak;
  std::optional<double> albumGain;
  std::optional<double> albumPeak;
  bool operator==(const CReplayGain&) const = default;
};

struct CAudioTags {
  std::string title;
  std::string artist;
  std::string album;
  std::string albumArtist;
  std::string trackNumber;  // "3", as the source has it
  std::string trackTotal;   // "12"; empty when not known
  std::string discNumber;
  std::string discTotal;
  std::string date;
  std::string genre;
  std::string comment;
  std::string composer;
  std::optional<CCoverPicture> cover;
  CReplayGain replayGain;
  bool operator==(const CAudioTags&) const = default;
};

// The MIME type of an image from its first bytes: JPEG, PNG, GIF, BMP or
// WebP; empty for anything else.
std::string PictureMimeType(const std::vector<BYTE>& data);

struct CPictureSize {
  int width = 0;
  int height = 0;
};
// A JPEG's or PNG's size in pixels from its header; 0 by 0 for others and
// for what does not read.
CPictureSize PictureSize(const std::vector<BYTE>& data);
