// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/ffmpeg/FfmpegLog.h"

#include "platform/win32/win32_debug.h"

#include <cstdarg>
#include <cstring>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

namespace {

// Sends libavutil's log messages to the debug trace, each formatted into one line without its
// trailing newlines.
void ToTrace(void* context, int level, const char* format, va_list arguments) {
  // libavutil leaves filtering by level to the callback, so it is done here, before any
  // formatting.
  if (level > av_log_get_level() || !DebugTraceEnabled("ffmpeg")) return;
  char line[1024];
  int printPrefix = 1;
  av_log_format_line2(context, level, format, arguments, line, sizeof line, &printPrefix);
  std::size_t length = std::strlen(line);
  while (length > 0 && line[length - 1] == '\n') line[--length] = '\0';
  // Passing the text as an argument keeps percent signs in it from being read as conversions.
  if (length > 0) DebugTrace("ffmpeg", "%s", line);
}

}  // namespace

void RouteFfmpegLogToTrace() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_callback(ToTrace); });
}
