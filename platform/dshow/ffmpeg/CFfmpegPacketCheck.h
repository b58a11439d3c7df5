// SPDX-License-Identifier: GPL-3.0-or-later
// An encoder's packets handed to a thread of their own while the encoding
// goes on, which passes each to a sink (the muxer that writes them into a
// file), decodes it to learn the samples the stream decodes to, and sums
// it up (FfmpegPacketSummary), so that the file can then be confirmed to
// hold them without decoding it again (WalkFilePackets). The thread that
// encodes does nothing else.
//
// Packets are decoded as the decoder for the codec of an AVCodecContext
// that encoded them takes them, padding and trimming applied as a player
// applies them: what their side data skips, and what runs past the end the
// packets' times give the stream, the input's first sample being at time 0
// (Ogg holds that end as its last granule position: Vorbis trims its last
// block so). Add moves each packet into a queue, no copy; it
// waits only while kQueuedPackets are waiting, so memory stays bounded
// however long the stream.
//
// Threads: Open, Add, Finish and the destructor are called from one thread
// (the encoding's); the sink and the decoding run on the object's own
// thread, started by Open and joined by Finish or the destructor, which
// drops what is still queued.
#pragma once

#include "platform/dshow/ffmpeg/FfmpegHandles.h"
#include "platform/dshow/ffmpeg/FfmpegPacketWalk.h"
#include "platform/win32/win32_types.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class CFfmpegPacketCheck {
 public:
  CFfmpegPacketCheck() = default;
  ~CFfmpegPacketCheck();
  CFfmpegPacketCheck(const CFfmpegPacketCheck&) = delete;
  CFfmpegPacketCheck& operator=(const CFfmpegPacketCheck&) = delete;

  // Receives each packet in stream order on the object's thread; a failure
  // stops the check and is returned by Add or Finish.
  using PacketSink = std::function<HRESULT(AVPacket& packet)>;

  // Opens the decoder for what `encoder` (open) makes and starts the thread
  // that gives the packets to `sink`. VFW_E_TYPE_NOT_ACCEPTED when this
  // FFmpeg has no such decoder.
  HRESULT Open(const AVCodecContext& encoder, PacketSink sink);
  // Queues the next packet of the stream: its data and side data move to
  // the queue, and `packet` is left blank (as the encoder's sink may leave
  // it). The sink's or the decoding's failure once there was one.
  HRESULT Add(AVPacket& packet);
  // Waits until every packet added is through the sink and decoded, and the
  // decoder drained: the sink's or the decoding's failure, else S_OK. No Add
  // after.
  HRESULT Finish();

  // After a Finish that succeeded: the samples decoded, at SampleRate(),
  // and what the packets were.
  LONGLONG DecodedSamples() const;
  int SampleRate() const { return m_rate; }
  const FfmpegPacketSummary& Summary() const { return m_summary; }

  // Packets that may wait for the decoder (seconds of any codec here), and
  // how many it takes at a time.
  static constexpr std::size_t kQueuedPackets = 256;
  static constexpr std::size_t kBatchPackets = 64;

 private:
  void Decode();
  HRESULT DecodePacket(const AVPacket* packet);
  void NoteTimes(const AVPacket& packet);
  void Stop();

  PacketSink m_sink;
  AVCodecContextPtr m_decoder;
  AVFramePtr m_frame;
  int m_rate = 0;
  AVRational m_timeBase{1, 1};  // the packets' times

  std::mutex m_lock;
  std::condition_variable m_changed;
  std::deque<AVPacketPtr> m_queue;  // under m_lock
  bool m_ending = false;            // under m_lock: no more packets come
  bool m_dropping = false;          // under m_lock: the rest is not wanted
  HRESULT m_failure = S_OK;         // under m_lock
  std::thread m_thread;

  // The decoding thread's until it is joined.
  LONGLONG m_samples = 0;
  int64_t m_endPts = 0;  // where the packets' times end the stream
  FfmpegPacketSummary m_summary;
};
