// SPDX-License-Identifier: GPL-3.0-or-later
// libavformat, loaded the first time a file is opened for demuxing.
//
// Only the FFmpeg source needs a demuxer, and libavformat brings a hundred
// more shared libraries with it; a program that converts WAVE files through
// the WAVE Parser should not pay for them at start-up. The library is loaded
// once per process, on first use, and stays loaded.
//
// Thread-safe: Get() may be called from any thread.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

struct AvFormatLibrary {
  decltype(&avformat_open_input) open_input;
  decltype(&avformat_find_stream_info) find_stream_info;
  decltype(&av_find_best_stream) find_best_stream;
  decltype(&av_read_frame) read_frame;
  decltype(&avformat_close_input) close_input;
  decltype(&av_muxer_iterate) muxer_iterate;
  decltype(&av_demuxer_iterate) demuxer_iterate;

  // The loaded library, or null when it cannot be loaded or lacks a function
  // (the failure is in FFmpeg's debug log).
  static const AvFormatLibrary* Get();
  // Closes a context that the loaded library opened (AVFormatContextPtr's
  // deleter, platform/dshow/ffmpeg/FfmpegHandles.h).
  static void CloseInput(AVFormatContext** context);
};
