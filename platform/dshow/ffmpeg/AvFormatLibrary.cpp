// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/ffmpeg/AvFormatLibrary.h"

#include "platform/win32/win32_debug.h"

#include <dlfcn.h>

#include <mutex>

extern "C" {
#include <libavutil/macros.h>
}

namespace {

// The library this code was compiled against, by its versioned name.
#define AVFORMAT_SONAME_OF(major) "libavformat.so." AV_STRINGIFY(major)
// Loads libavformat at run time and fills a table of function pointers through which callers reach
// it. The name carries the major version of the headers compiled against, because struct layouts
// and signatures hold only within one major version. Get runs Load once and remembers failure as
// well as success, so a missing library is not looked for again. The closing and freeing helpers
// use Get's result without a null check, so they may be called only for what the loaded library
// made.
constexpr const char* kAvFormatSoname = AVFORMAT_SONAME_OF(LIBAVFORMAT_VERSION_MAJOR);

// Function is deduced from the table's member, whose type comes from the header's own declaration,
// so the cast cannot name a different signature.
template <typename Function>
bool Bind(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  if (!function) DebugTrace("ffmpeg", "dlsym %s in %s failed", name, kAvFormatSoname);
  return function != nullptr;
}

bool Load(AvFormatLibrary& functions) {
  // Kept for the life of the process: contexts opened through it may be
  // closed by any owner at any time.
  void* library = dlopen(kAvFormatSoname, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    DebugTrace("ffmpeg", "dlopen %s failed: %s", kAvFormatSoname, dlerror());
    return false;
  }
  // The chain stops at the first function that is missing and leaves the pointers after it null;
  // Get then withholds the whole table.
  return Bind(library, "avformat_open_input", functions.open_input) &&
         Bind(library, "avformat_find_stream_info", functions.find_stream_info) &&
         Bind(library, "av_find_best_stream", functions.find_best_stream) &&
         Bind(library, "av_read_frame", functions.read_frame) &&
         Bind(library, "avformat_close_input", functions.close_input) &&
         Bind(library, "av_muxer_iterate", functions.muxer_iterate) &&
         Bind(library, "av_demuxer_iterate", functions.demuxer_iterate) &&
         Bind(library, "avformat_alloc_context", functions.alloc_context) &&
         Bind(library, "avformat_alloc_output_context2", functions.alloc_output_context) &&
         Bind(library, "avformat_free_context", functions.free_context) &&
         Bind(library, "avformat_new_stream", functions.new_stream) &&
         Bind(library, "avformat_write_header", functions.write_header) &&
         Bind(library, "av_write_frame", functions.write_frame) &&
         Bind(library, "av_write_trailer", functions.write_trailer) &&
         Bind(library, "avio_alloc_context", functions.io_alloc_context) &&
         Bind(library, "avio_context_free", functions.io_context_free) &&
         Bind(library, "avio_flush", functions.io_flush);
}

}  // namespace

const AvFormatLibrary* AvFormatLibrary::Get() {
  static AvFormatLibrary functions{};
  static bool loaded = false;
  static std::once_flag once;
  // Returning from call_once also makes the writes to functions and loaded visible to the calling
  // thread, so they are read without a lock.
  std::call_once(once, [] { loaded = Load(functions); });
  return loaded ? &functions : nullptr;
}

void AvFormatLibrary::CloseInput(AVFormatContext** context) { Get()->close_input(context); }

void AvFormatLibrary::FreeOutput(AVFormatContext* context) { Get()->free_context(context); }

void AvFormatLibrary::FreeIo(AVIOContext** context) {
  // avio_context_free does not free the buffer, so it goes first, while the context can still be
  // read. It is taken from the context because libavformat may have replaced the one given at
  // creation.
  if (*context) av_freep(&(*context)->buffer);
  Get()->io_context_free(context);
}
