// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/ffmpeg/FfmpegAllocationLimit.h"

#include "platform/dshow/ffmpeg/FfmpegLog.h"

#include <mutex>

extern "C" {
#include <libavutil/mem.h>
}

// Sets the block bound and the log's route together, once; callers arriving meanwhile wait until
// both are done.
void LimitFfmpegAllocations() {
  static std::once_flag once;
  std::call_once(once, [] {
    av_max_alloc(kFfmpegLargestBlock);
    RouteFfmpegLogToTrace();
  });
}
