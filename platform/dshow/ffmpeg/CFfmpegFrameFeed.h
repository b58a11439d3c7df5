// SPDX-License-Identifier: GPL-3.0-or-later
// What the encoders of this layer share between PCM and an opened
// libavcodec encoder: libswresample converts the input, whatever its
// chunks, into whole frames of the encoder's size; each full frame is sent,
// timed by the samples sent before it, and every packet the encoder has
// ready then goes to the sink. What does not fill a frame waits in the
// frame (or in the converter) for the next call.
//
// One thread at a time, as the encoder it feeds; every call blocks while
// the encoder works. The packet handed to the sink is the feed's and is
// valid only during the call (the sink may move its contents out).
#pragma once

#include "platform/dshow/ffmpeg/CPcmInput.h"
#include "platform/dshow/ffmpeg/FfmpegHandles.h"
#include "platform/win32/win32_types.h"

#include <functional>

class CFfmpegFrameFeed {
 public:
  using PacketSink = std::function<HRESULT(AVPacket& packet)>;

  CFfmpegFrameFeed() = default;
  CFfmpegFrameFeed(const CFfmpegFrameFeed&) = delete;
  CFfmpegFrameFeed& operator=(const CFfmpegFrameFeed&) = delete;

  // Sets up the conversion from `input` to `codec` (opened, and outliving
  // the feed's use) in frames of `frameSize` samples.
  HRESULT Open(AVCodecContext& codec, const PcmInputFormat& input, int frameSize);
  bool IsOpen() const { return m_converter != nullptr; }

  // Converts `count` frames at `in` (null flushes the converter), sending
  // every frame that fills.
  HRESULT Convert(const uint8_t* const* in, int count, const PacketSink& sink);
  // Sends the frame as far as it is filled, padded first with silence to a
  // whole frame when `padToFrame`; nothing when it is empty.
  HRESULT SendLastFrame(bool padToFrame, const PacketSink& sink);
  // Tells the encoder the input has ended and hands on all it still holds.
  HRESULT Drain(const PacketSink& sink);

  // Samples out of the converter so far, without any padding.
  LONGLONG Converted() const { return m_converted; }

 private:
  HRESULT SendFrame(const PacketSink& sink);
  HRESULT ReceivePackets(const PacketSink& sink);

  AVCodecContext* m_codec = nullptr;
  SwrContextPtr m_converter;
  AVFramePtr m_frame;  // writable buffers for m_frameSize samples
  AVPacketPtr m_packet;
  int m_frameSize = 0;
  int m_filled = 0;  // samples in the frame so far
  LONGLONG m_converted = 0;
  LONGLONG m_samplesSent = 0;  // padding included
};
