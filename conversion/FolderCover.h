// SPDX-License-Identifier: GPL-3.0-or-later
// The front cover a folder of music keeps beside its files: cover.jpg,
// folder.jpg or front.jpg (in that order, also with a capital first
// letter, as players write them), for a source that holds no picture of
// its own.
//
// Any thread; blocks on the file system.
#pragma once

#include "platform/dshow/ffmpeg/CAudioTags.h"

#include <optional>
#include <string>

// The first of those pictures in the folder of `source` that is a regular
// file of at most kLargestCover bytes holding a JPEG or PNG image; none
// when there is no such.
std::optional<CCoverPicture> FolderCover(const std::string& source);

inline constexpr std::size_t kLargestCover = 16u << 20;
