// SPDX-License-Identifier: GPL-3.0-or-later
// What a stream's packets are, in short: how many hold data, their bytes
// and a CRC of those bytes in order. An encoder's packets summarised as they
// are made (CFfmpegPacketCheck) and those a demuxer reads back from the file
// they went into (WalkFilePackets) agree only when the file holds every one
// of them as it was made: a check that costs a demuxer's walk, no decoding.
//
// Plain values and blocking functions; any one thread at a time.
#pragma once

#include "platform/win32/win32_types.h"

extern "C" {
#include <libavcodec/packet.h>
}

#include <cstdint>
#include <functional>

struct FfmpegPacketSummary {
  std::uint64_t packets = 0;
  std::uint64_t bytes = 0;
  std::uint32_t crc = 0;

  // Counts `packet` in; one without data (an encoder's last word on its
  // header, which no demuxer gives back) is left out.
  void Add(const AVPacket& packet);
  bool operator==(const FfmpegPacketSummary&) const = default;
};

// `progress` hears how far the walk is, 0 to 1, and stops it by returning
// false.
using FfmpegWalkProgress = std::function<bool(double done)>;

// Reads the file open at `fd` (from its start, which the descriptor's
// offset does not move) with the demuxer and sums up the packets of its
// first stream into `summary`. S_OK, S_FALSE when `progress` stopped it,
// the file's own failure as its HRESULT, else the demuxer's.
HRESULT WalkFilePackets(int fd, FfmpegPacketSummary& summary, const FfmpegWalkProgress& progress);
