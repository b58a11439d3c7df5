// SPDX-License-Identifier: GPL-3.0-or-later
// Owners for FFmpeg's C handles. Every handle is wrapped the moment it is
// acquired, and none of these types leaves platform/.
//
// One deleter serves every handle: AVPtr<T, Free> frees with FFmpeg's own
// function, whether that takes the handle (av_free) or its address and
// clears it (avcodec_free_context, av_dict_free). Functions that fill or
// replace a handle through its address (av_dict_set, avformat_open_input,
// swr_alloc_set_opts2) are given AVInOut(owner), so the owner holds what
// they leave there, also after a failure.
//
// Plain values: any thread, as the handle itself allows.
#pragma once

#include "platform/dshow/ffmpeg/AvFormatLibrary.h"

#include <memory>
#include <type_traits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

template <auto Free>
struct AVDeleter {
  template <typename T>
  void operator()(T* handle) const {
    if constexpr (std::is_invocable_v<decltype(Free), T**>)
      Free(&handle);
    else
      Free(handle);
  }
};

template <typename T, auto Free>
using AVPtr = std::unique_ptr<T, AVDeleter<Free>>;

using AVCodecContextPtr = AVPtr<AVCodecContext, avcodec_free_context>;
using AVFramePtr = AVPtr<AVFrame, av_frame_free>;
using AVPacketPtr = AVPtr<AVPacket, av_packet_free>;
using SwrContextPtr = AVPtr<SwrContext, swr_free>;
using AVDictionaryPtr = AVPtr<AVDictionary, av_dict_free>;
// Only ever holds a context that AvFormatLibrary opened.
using AVFormatContextPtr = AVPtr<AVFormatContext, AvFormatLibrary::CloseInput>;
// A context for writing, and the I/O context of the layer's own I/O.
using AVOutputContextPtr = AVPtr<AVFormatContext, AvFormatLibrary::FreeOutput>;
using AVIOContextPtr = AVPtr<AVIOContext, AvFormatLibrary::FreeIo>;

// The address of `owner`'s handle for one call: what the owner held goes
// in, and what the call leaves there is the owner's when the statement
// ends.
template <typename Ptr>
class AVInOut {
 public:
  explicit AVInOut(Ptr& owner) : m_owner(owner), m_handle(owner.release()) {}
  ~AVInOut() { m_owner.reset(m_handle); }
  AVInOut(const AVInOut&) = delete;
  AVInOut& operator=(const AVInOut&) = delete;

  operator typename Ptr::pointer *() { return &m_handle; }

 private:
  Ptr& m_owner;
  typename Ptr::pointer m_handle;
};
