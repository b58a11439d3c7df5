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
#include <libavutil/mem.h>
}

struct AvFormatLibrary {
  decltype(&avformat_open_input) open_input;
  decltype(&avformat_find_stream_info) find_stream_info;
  decltype(&av_find_best_stream) find_best_stream;
  decltype(&av_read_frame) read_frame;
  decltype(&avformat_close_input) close_input;
  decltype(&av_muxer_iterate) muxer_iterate;
  decltype(&av_demuxer_iterate) demuxer_iterate;
  // Writing files and reading them through the layer's own I/O.
  decltype(&avformat_alloc_context) alloc_context;
  decltype(&avformat_alloc_output_context2) alloc_output_context;
  decltype(&avformat_free_context) free_context;
  decltype(&avformat_new_stream) new_stream;
  decltype(&avformat_write_header) write_header;
  decltype(&av_write_frame) write_frame;
  decltype(&av_write_trailer) write_trailer;
  decltype(&avio_alloc_context) io_alloc_context;
  decltype(&avio_context_free) io_context_free;
  decltype(&avio_flush) io_flush;

  // The loaded library, or null when it cannot be loaded or lacks a function
  // (the failure is in FFmpeg's debug log).
  static const AvFormatLibrary* Get();
  // Closes a context that the loaded library opened (AVFormatContextPtr's
  // deleter, platform/dshow/ffmpeg/FfmpegHandles.h).
  static void CloseInput(AVFormatContext** context);
  // Frees a context made for writing (AVOutputContextPtr's deleter); its
  // I/O context belongs to whoever made it.
  static void FreeOutput(AVFormatContext* context);
  // Frees an I/O context of avio_alloc_context and its buffer
  // (AVIOContextPtr's deleter).
  static void FreeIo(AVIOContext** context);
};
