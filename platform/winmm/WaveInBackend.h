// SPDX-License-Identifier: GPL-3.0-or-later
// The seam between the wave-input functions and what captures the sound.
//
// A backend lists devices and opens one stream per open device. The stream
// pushes captured bytes into the WaveInSink that the layer gave it; the
// layer owns the buffers, the flags, the position and the callbacks, so every
// backend behaves the same towards the caller.
//
// Threads: a backend's DeviceCount and Open may be called from any thread,
// concurrently. A stream calls its sink from its own thread, and may also
// deliver what it holds from inside Start, Stop and BufferQueued. The layer
// never holds the lock its sink takes while it calls a stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/winmm/WaveInPeakMeter.h"
#include "platform/winmm/wavein.h"

// The wave-input functions, for backends that make chosen calls fail.
enum class WaveInCall {
  GetNumDevs,
  Open,
  PrepareHeader,
  AddBuffer,
  UnprepareHeader,
  Start,
  Stop,
  Reset,
  Close,
  GetPosition,
};

// Where a stream delivers, implemented by the layer. Thread-safe.
class WaveInSink {
 public:
  virtual ~WaveInSink() = default;
  // Captured bytes, in the device format, written into the queued buffers in
  // order; each buffer that fills up returns. Returns how many were taken:
  // what finds no queued buffer is dropped, as on a device that overruns.
  virtual std::size_t Deliver(const BYTE* data, std::size_t bytes) = 0;
  // The buffer that Deliver fills next.
  struct BufferState {
    bool queued = false;  // false: no buffer is queued
    DWORD filled = 0;     // bytes it holds
    DWORD room = 0;       // bytes it can still take
    // How many buffers the device had returned before this one, so that a
    // stream can tell a new buffer from the one it was filling.
    std::uint64_t serial = 0;
  };
  virtual BufferState CurrentBuffer() const = 0;
  // Returns the buffer being filled now with what it holds, even 0 bytes.
  // False when no buffer is queued.
  virtual bool ReturnCurrentBuffer() = 0;
  // Bytes of sound the stream captured but had to let go (its backlog was
  // full), or that the server never sent: counted and told to the observer.
  virtual void Lost(std::size_t bytes) = 0;
  // Waits until the callbacks of every buffer returned so far have run.
  // Does not wait on the callback thread itself.
  virtual void WaitForCallbacks() = 0;
  // The stream is gone for good (the server went away, the source vanished):
  // every queued buffer returns with what it holds and the device refuses
  // further capture.
  virtual void Fail() = 0;
};

// One open device's stream. Created stopped.
class WaveInStream {
 public:
  // After the destructor returns no sink call runs and none will.
  virtual ~WaveInStream() = default;
  // Begins delivering. Blocks until the backend has acted on it.
  virtual MMRESULT Start() = 0;
  // Stops delivering: after it returns, the sink gets nothing until Start.
  // What the stream already holds may be delivered before it returns.
  virtual MMRESULT Stop() = 0;
  // Drops whatever the stream holds but has not delivered (for a reset).
  virtual MMRESULT Flush() = 0;
  // The caller queued a buffer after the stream had found none (a Deliver
  // that took less than offered, a CurrentBuffer with none queued): a stream
  // that waits for room may go on.
  virtual void BufferQueued() {}
};

class WaveInBackend {
 public:
  virtual ~WaveInBackend() = default;
  // Number of devices; 0 when nothing answers.
  virtual UINT DeviceCount() = 0;
  // Checks that device `deviceId` (an index or WAVE_MAPPER) exists and can
  // capture `format` (already checked to be a supported PCM format).
  virtual MMRESULT Query(UINT deviceId, const WAVEFORMATEX& format) = 0;
  // Opens a stopped stream on the device that delivers into `sink`, which
  // outlives the stream.
  virtual MMRESULT Open(UINT deviceId, const WAVEFORMATEX& format, WaveInSink& sink,
                        std::unique_ptr<WaveInStream>& stream) = 0;
  // Opens a meter of the peaks of the device's source (WaveInPeakMeter.h);
  // a backend without meters has none to open.
  virtual MMRESULT OpenPeakMeter(UINT deviceId, WaveInPeakMeter::OnPeak onPeak,
                                 std::unique_ptr<WaveInPeakMeter>& meter) {
    (void)deviceId;
    (void)onPeak;
    (void)meter;
    return MMSYSERR_NOTSUPPORTED;
  }
  // Asked before each wave-input function on this backend's devices; a result
  // other than MMSYSERR_NOERROR makes the call fail with it at once.
  virtual MMRESULT BeforeCall(WaveInCall call) {
    (void)call;
    return MMSYSERR_NOERROR;
  }
};
