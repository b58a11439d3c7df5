// SPDX-License-Identifier: GPL-3.0-or-later
// The scripted wave-input device for tests.
//
// Signal: frame n of a device (n counts from 0 at open, over every frame the
// device has taken in while started) holds the low nBlockAlign bytes of n,
// little-endian, in every format. SimWaveInFrameNumber reads it back, so a
// test can tell lost and repeated frames.
//
// Clocks:
//   Virtual   nothing happens until the test calls AdvanceFrames or
//             AdvanceMilliseconds; each started device then takes in that
//             many frames into its queued buffers, and frames that find no
//             room are dropped (counted in DroppedFrames and reported to
//             the device's observer as lost), like a device that overruns.
//   RealTime  a thread per device takes in frames at the format's rate.
//   FullSpeed a thread per device fills queued buffers as fast as they come
//             and waits when none is queued: nothing is ever dropped.
// The clock is chosen per backend and applies to the devices opened after.
//
// Switches (each backend-wide, taken by whichever device gets there first):
// make a chosen call fail, return buffers with 0 bytes, or return a buffer
// after a byte count that need not be a whole number of frames.
//
// Ownership: create it with std::make_shared; its devices hold it too.
//
// Threads: every member may be called from any thread. AdvanceFrames and
// AdvanceMilliseconds return after the callbacks of the buffers they
// returned have run, so they must not be called from such a callback.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/winmm/WaveInBackend.h"

class SimPeakMeter;
class SimWaveInStream;

enum class SimClock { Virtual, RealTime, FullSpeed };

class SimWaveInBackend : public WaveInBackend, public std::enable_shared_from_this<SimWaveInBackend> {
 public:
  explicit SimWaveInBackend(UINT deviceCount = 1, SimClock clock = SimClock::Virtual);
  ~SimWaveInBackend() override;

  // Controls.
  void SetDeviceCount(UINT count);
  void SetClock(SimClock clock);
  void AdvanceFrames(std::uint64_t frames);
  // Advances by the frames of `milliseconds` at each device's own rate.
  void AdvanceMilliseconds(std::uint64_t milliseconds);
  // The next `times` calls of `call` fail with `result`; times < 0: every
  // call until ClearFailures.
  void FailCall(WaveInCall call, MMRESULT result, int times = 1);
  void ClearFailures();
  // The next `count` buffers a started device begins to fill come back at
  // once with dwBytesRecorded 0.
  void ReturnEmptyBuffers(int count);
  // The next buffer a started device fills comes back once it holds `bytes`
  // bytes (less than its length). When that ends inside a frame, the rest of
  // the frame is skipped, so the next buffer starts with the next frame.
  void ReturnNextBufferAt(DWORD bytes);
  // Every open device loses its stream, as when the server goes away.
  void DisconnectAll();
  // Every open peak meter hands on `peak`, on this thread.
  void SendPeak(float peak);
  // Every started device lets `frames` frames go by uncaptured, as one whose
  // buffers were all out for that long: they are lost, and the signal goes
  // on after them.
  void OverrunAll(std::uint64_t frames);

  // Observations.
  UINT OpenDeviceCount() const;
  UINT OpenPeakMeterCount() const;
  std::uint64_t DroppedFrames() const;
  // Formats the open devices were opened with, oldest first.
  std::vector<WAVEFORMATEX> OpenFormats() const;

  // WaveInBackend.
  UINT DeviceCount() override;
  MMRESULT Query(UINT deviceId, const WAVEFORMATEX& format) override;
  MMRESULT Open(UINT deviceId, const WAVEFORMATEX& format, WaveInSink& sink,
                std::unique_ptr<WaveInStream>& stream) override;
  // A meter of the device; Open's failures apply to it too.
  MMRESULT OpenPeakMeter(UINT deviceId, WaveInPeakMeter::OnPeak onPeak,
                         std::unique_ptr<WaveInPeakMeter>& meter) override;
  MMRESULT BeforeCall(WaveInCall call) override;

 private:
  friend class SimPeakMeter;
  friend class SimWaveInStream;
  static constexpr DWORD kEmpty = 0xFFFFFFFF;
  struct Failure {
    MMRESULT result;
    int times;
  };

  // Taken by a stream as it begins a buffer: how the buffer must end.
  // Returns 0 for a plain buffer, kEmpty for one returned empty, or the byte
  // count after which it returns.
  DWORD TakeBufferSwitch();
  void AddDropped(std::uint64_t frames);
  void Register(SimWaveInStream* stream);
  void Unregister(SimWaveInStream* stream);
  void Register(SimPeakMeter* meter);
  void Unregister(SimPeakMeter* meter);

  // Held while the test's clock or DisconnectAll drives the streams, and
  // by a stream that (un)registers; taken before a stream's own lock.
  mutable std::mutex m_registryMutex;
  std::vector<SimWaveInStream*> m_streams;
  std::vector<SimPeakMeter*> m_meters;

  // The switches and counters; taken after a stream's lock.
  mutable std::mutex m_mutex;
  UINT m_deviceCount;
  SimClock m_clock;
  std::map<WaveInCall, Failure> m_failures;
  int m_emptyBuffers = 0;
  DWORD m_cutAt = 0;
  std::uint64_t m_dropped = 0;
};

// The frame number that the sim signal wrote into `frame` (low nBlockAlign
// bytes of it).
std::uint32_t SimWaveInFrameNumber(const BYTE* frame, WORD blockAlign);
