// SPDX-License-Identifier: GPL-3.0-or-later
// When the layer tells a device's stream that a buffer was queued: only after
// the stream found no room, since otherwise the stream has nothing waiting
// and the call would only contend for the stream's own lock.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "WaveInTestSupport.h"
#include "platform/winmm/WaveInBackendFactory.h"

namespace {

constexpr UINT kHdr = sizeof(WAVEHDR);

// A stream that delivers only when the test says so, and counts the
// buffer-queued notices it gets.
class CountingStream final : public WaveInStream {
 public:
  explicit CountingStream(WaveInSink& sink) : m_sink(sink) {}
  MMRESULT Start() override { return MMSYSERR_NOERROR; }
  MMRESULT Stop() override { return MMSYSERR_NOERROR; }
  MMRESULT Flush() override { return MMSYSERR_NOERROR; }
  void BufferQueued() override { ++notices; }

  std::size_t Deliver(std::size_t bytes) {
    const std::vector<BYTE> data(bytes, 0x11);
    return m_sink.Deliver(data.data(), data.size());
  }
  WaveInSink::BufferState CurrentBuffer() const { return m_sink.CurrentBuffer(); }

  int notices = 0;

 private:
  WaveInSink& m_sink;
};

class CountingBackend final : public WaveInBackend {
 public:
  UINT DeviceCount() override { return 1; }
  MMRESULT Query(UINT, const WAVEFORMATEX&) override { return MMSYSERR_NOERROR; }
  MMRESULT Open(UINT, const WAVEFORMATEX&, WaveInSink& sink, std::unique_ptr<WaveInStream>& stream) override {
    auto opened = std::make_unique<CountingStream>(sink);
    last = opened.get();
    stream = std::move(opened);
    return MMSYSERR_NOERROR;
  }
  CountingStream* last = nullptr;
};

class StreamNotice : public ::testing::Test {
 protected:
  void SetUp() override {
    const WAVEFORMATEX format = PcmFormat(2, 44100, 16);
    ASSERT_EQ(waveInOpen(&device, 0, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    stream = backend->last;
    ASSERT_EQ(waveInStart(device), MMSYSERR_NOERROR);
  }
  void TearDown() override {
    waveInReset(device);
    for (CaptureBuffer& buffer : buffers) waveInUnprepareHeader(device, &buffer.header, kHdr);
    waveInClose(device);
  }
  void Queue(CaptureBuffer& buffer) {
    ASSERT_EQ(waveInPrepareHeader(device, &buffer.header, kHdr), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInAddBuffer(device, &buffer.header, kHdr), MMSYSERR_NOERROR);
  }
  // Puts a returned buffer back, the way the capture engine does.
  void Requeue(CaptureBuffer& buffer) {
    ASSERT_EQ(waveInUnprepareHeader(device, &buffer.header, kHdr), MMSYSERR_NOERROR);
    buffer.header.dwFlags = 0;
    Queue(buffer);
  }

  std::shared_ptr<CountingBackend> backend = std::make_shared<CountingBackend>();
  ScopedWaveInBackend installed{backend};
  HWAVEIN device = nullptr;
  CountingStream* stream = nullptr;
  CaptureBuffer buffers[2] = {CaptureBuffer(4096),
                              CaptureBuffer(4096)};  // built in place: each header points into its own data
};

TEST_F(StreamNotice, ABufferQueuedWhileTheStreamStillHasRoomIsNoNotice) {
  Queue(buffers[0]);
  Queue(buffers[1]);
  EXPECT_EQ(stream->notices, 0);
  // The first buffer fills and comes back; the second still has room.
  ASSERT_EQ(stream->Deliver(4096 + 100), 4096u + 100);
  Requeue(buffers[0]);
  EXPECT_EQ(stream->notices, 0);
}

TEST_F(StreamNotice, ABufferQueuedAfterADeliveryFoundNoRoomIsANoticeOnce) {
  Queue(buffers[0]);
  // More than the one buffer holds: the rest found no room.
  ASSERT_EQ(stream->Deliver(5000), 4096u);
  Queue(buffers[1]);
  EXPECT_EQ(stream->notices, 1);
  // Room was there since: the next buffer is no notice.
  Requeue(buffers[0]);
  EXPECT_EQ(stream->notices, 1);
}

TEST_F(StreamNotice, ABufferQueuedAfterTheStreamSawNoneQueuedIsANotice) {
  EXPECT_FALSE(stream->CurrentBuffer().queued);
  Queue(buffers[0]);
  EXPECT_EQ(stream->notices, 1);
  EXPECT_TRUE(stream->CurrentBuffer().queued);
  Queue(buffers[1]);
  EXPECT_EQ(stream->notices, 1);
}

}  // namespace
