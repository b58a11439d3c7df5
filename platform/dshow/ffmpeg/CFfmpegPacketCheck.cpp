// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/ffmpeg/CFfmpegPacketCheck.h"

#include "platform/dshow/dshow_types.h"
#include "platform/dshow/ffmpeg/FfmpegAllocationLimit.h"
#include "platform/dshow/ffmpeg/FfmpegResult.h"

extern "C" {
#include <libavutil/mathematics.h>
}

#include <algorithm>

// Runs an encoder's packets through a sink and a decoder on a second thread, counting the samples
// they decode to. Add queues packets under m_lock, and Decode swaps out the whole queue and works
// on it unlocked, so the encoding thread is held up only by a full queue. Finish lets the thread
// empty the queue and drain the decoder, whereas Stop makes it quit after the batch in hand. The
// counters have no lock, so read them only after the thread is joined.
CFfmpegPacketCheck::~CFfmpegPacketCheck() { Stop(); }

HRESULT CFfmpegPacketCheck::Open(const AVCodecContext& encoder, PacketSink sink) {
  // Joins the thread of an earlier Open before the state it uses is replaced.
  Stop();
  m_sink = std::move(sink);
  LimitFfmpegAllocations();
  const AVCodec* codec = avcodec_find_decoder(encoder.codec_id);
  if (!codec) return FfmpegFailure(VFW_E_TYPE_NOT_ACCEPTED, "no decoder for the encoder's codec");
  AVPtr<AVCodecParameters, avcodec_parameters_free> parameters(avcodec_parameters_alloc());
  m_decoder.reset(avcodec_alloc_context3(codec));
  m_frame.reset(av_frame_alloc());
  if (!parameters || !m_decoder || !m_frame) return FfmpegOutOfMemory("avcodec_alloc_context3");
  int error = avcodec_parameters_from_context(parameters.get(), &encoder);
  if (error < 0) return FfmpegResult(error, "avcodec_parameters_from_context");
  error = avcodec_parameters_to_context(m_decoder.get(), parameters.get());
  if (error < 0) return FfmpegResult(error, "avcodec_parameters_to_context");
  // Codec parameters carry no time base, so the decoder has to be told the unit of the packets'
  // times.
  m_decoder->pkt_timebase = encoder.time_base;
  error = avcodec_open2(m_decoder.get(), codec, nullptr);
  if (error < 0) return FfmpegResult(error, "avcodec_open2");
  m_rate = m_decoder->sample_rate;
  m_timeBase = encoder.time_base;
  m_samples = 0;
  m_endPts = AV_NOPTS_VALUE;
  m_summary = {};
  m_failure = S_OK;
  m_ending = m_dropping = false;
  // Started last: the thread uses the fields set above without a lock.
  m_thread = std::thread([this] { Decode(); });
  return S_OK;
}

HRESULT CFfmpegPacketCheck::Add(AVPacket& packet) {
  // The encoder's reference moves to this thread's queue: only the check's
  // thread touches the buffer from now on, and frees it.
  AVPacketPtr taken(av_packet_alloc());
  if (!taken) return FfmpegOutOfMemory("av_packet_alloc");
  av_packet_move_ref(taken.get(), &packet);
  // A packet whose data the encoder keeps is copied (libavcodec's own are
  // references already).
  if (const int error = av_packet_make_refcounted(taken.get()); error < 0)
    return FfmpegResult(error, "av_packet_make_refcounted");
  std::unique_lock guard(m_lock);
  // A failure must end the wait too: the thread has then returned and nothing would empty the
  // queue again.
  m_changed.wait(guard, [this] { return m_queue.size() < kQueuedPackets || FAILED(m_failure); });
  if (FAILED(m_failure)) return m_failure;
  m_queue.push_back(std::move(taken));
  // The decoder is woken for a batch, not for each packet: a wake-up per
  // packet would cost both threads more than the decoding.
  if (m_queue.size() == kBatchPackets) m_changed.notify_all();
  return S_OK;
}

HRESULT CFfmpegPacketCheck::Finish() {
  {
    std::lock_guard guard(m_lock);
    // Ends the wait for a full batch: with 10 packets left, the queue would never reach 64 and the
    // thread would sleep on.
    m_ending = true;
    m_changed.notify_all();
  }
  if (m_thread.joinable()) m_thread.join();
  std::lock_guard guard(m_lock);
  return m_failure;
}

void CFfmpegPacketCheck::Stop() {
  {
    std::lock_guard guard(m_lock);
    m_ending = m_dropping = true;
    m_changed.notify_all();
  }
  if (m_thread.joinable()) m_thread.join();
  // No lock is needed, as the thread is joined.
  m_queue.clear();
}

void CFfmpegPacketCheck::Decode() {
  std::deque<AVPacketPtr> batch;
  for (;;) {
    {
      std::unique_lock guard(m_lock);
      m_changed.wait(guard, [this] { return m_queue.size() >= kBatchPackets || m_ending; });
      if (m_dropping) return;
      // Reached empty only when ending, as the wait otherwise needs a full batch. Packets left at
      // the end are still taken and processed first.
      if (m_queue.empty()) break;
      // Add waits only on a full queue, so only then is there someone to wake.
      const bool full = m_queue.size() >= kQueuedPackets;
      batch.swap(m_queue);
      if (full) m_changed.notify_all();
    }
    for (; !batch.empty(); batch.pop_front()) {
      AVPacket& packet = *batch.front();
      // Summary and times are taken before the sink, which gets a mutable packet. The data must
      // survive the sink, as it is decoded next.
      m_summary.Add(packet);
      NoteTimes(packet);
      HRESULT hr = m_sink(packet);
      // An empty packet would end the decoder's stream: it carries only the
      // encoder's final header for the muxer.
      if (SUCCEEDED(hr) && packet.size > 0) hr = DecodePacket(&packet);
      if (FAILED(hr)) {
        std::lock_guard guard(m_lock);
        m_failure = hr;
        m_changed.notify_all();
        return;
      }
    }
  }
  // A null packet drains the frames the decoder still holds.
  const HRESULT hr = DecodePacket(nullptr);
  std::lock_guard guard(m_lock);
  m_failure = hr;
}

void CFfmpegPacketCheck::NoteTimes(const AVPacket& packet) {
  if (packet.size <= 0 || packet.pts == AV_NOPTS_VALUE) return;
  // The first timed packet sets the starting value, which matters for negative times: pts -1024
  // with duration 1024 gives an end of 0.
  m_endPts = std::max(m_endPts == AV_NOPTS_VALUE ? packet.pts : m_endPts, packet.pts + packet.duration);
}

LONGLONG CFfmpegPacketCheck::DecodedSamples() const {
  if (m_endPts == AV_NOPTS_VALUE || m_rate <= 0) return m_samples;
  // The input's first sample is at time 0 (CFfmpegPacketEncoder).
  return std::min<LONGLONG>(m_samples, av_rescale_q(m_endPts, m_timeBase, AVRational{1, m_rate}));
}

HRESULT CFfmpegPacketCheck::DecodePacket(const AVPacket* packet) {
  int error = avcodec_send_packet(m_decoder.get(), packet);
  if (error < 0) return FfmpegResult(error, "avcodec_send_packet");
  for (;;) {
    error = avcodec_receive_frame(m_decoder.get(), m_frame.get());
    // Frames are read until the decoder asks for more, so the next send is not refused with
    // EAGAIN, which would count as a failure here.
    if (error == AVERROR(EAGAIN) || error == AVERROR_EOF) return S_OK;
    if (error < 0) return FfmpegResult(error, "avcodec_receive_frame");
    m_samples += m_frame->nb_samples;
    av_frame_unref(m_frame.get());
  }
}
