// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/winmm/sim/SimWaveInBackend.h"

#include <algorithm>

#include "platform/winmm/sim/SimPeakMeter.h"
#include "platform/winmm/sim/SimWaveInStream.h"

// Scripts wave-in devices: tests set switches and drive the clock here, and the open streams carry
// it out. Two locks divide the state. m_registryMutex guards the lists of streams and meters and
// stays held while they are driven, so none can unregister in the middle of a loop. m_mutex guards
// switches and counters for short moments; streams take it through TakeBufferSwitch and AddDropped
// while being driven, so those two must not touch the registry lock.
SimWaveInBackend::SimWaveInBackend(UINT deviceCount, SimClock clock) : m_deviceCount(deviceCount), m_clock(clock) {}

SimWaveInBackend::~SimWaveInBackend() = default;

void SimWaveInBackend::SetDeviceCount(UINT count) {
  std::lock_guard lock(m_mutex);
  m_deviceCount = count;
}

void SimWaveInBackend::SetClock(SimClock clock) {
  std::lock_guard lock(m_mutex);
  m_clock = clock;
}

// All streams advance first, and only then are their callbacks waited for, when Advance has let go
// of each stream's lock. The registry lock spans both loops, so a stream being destroyed waits in
// Unregister until they are done.
void SimWaveInBackend::AdvanceFrames(std::uint64_t frames) {
  std::lock_guard registry(m_registryMutex);
  for (SimWaveInStream* stream : m_streams) stream->Advance(frames);
  for (SimWaveInStream* stream : m_streams) stream->Sink().WaitForCallbacks();
}

void SimWaveInBackend::AdvanceMilliseconds(std::uint64_t milliseconds) {
  std::lock_guard registry(m_registryMutex);
  for (SimWaveInStream* stream : m_streams) stream->AdvanceMilliseconds(milliseconds);
  for (SimWaveInStream* stream : m_streams) stream->Sink().WaitForCallbacks();
}

void SimWaveInBackend::FailCall(WaveInCall call, MMRESULT result, int times) {
  std::lock_guard lock(m_mutex);
  // A count of 0 removes the rule; any other count replaces an earlier rule for the same call.
  if (times == 0)
    m_failures.erase(call);
  else
    m_failures[call] = {result, times};
}

void SimWaveInBackend::ClearFailures() {
  std::lock_guard lock(m_mutex);
  m_failures.clear();
}

void SimWaveInBackend::ReturnEmptyBuffers(int count) {
  std::lock_guard lock(m_mutex);
  // A negative count is taken as 0, which cancels what is pending.
  m_emptyBuffers = std::max(count, 0);
}

void SimWaveInBackend::ReturnNextBufferAt(DWORD bytes) {
  std::lock_guard lock(m_mutex);
  // kEmpty would make the stream return the buffer empty, so it becomes 0, which means no cut.
  m_cutAt = bytes == kEmpty ? 0 : bytes;
}

void SimWaveInBackend::OverrunAll(std::uint64_t frames) {
  std::lock_guard registry(m_registryMutex);
  for (SimWaveInStream* stream : m_streams) stream->Overrun(frames);
}

void SimWaveInBackend::DisconnectAll() {
  std::lock_guard registry(m_registryMutex);
  for (SimWaveInStream* stream : m_streams) stream->Disconnect();
  for (SimWaveInStream* stream : m_streams) stream->Sink().WaitForCallbacks();
}

UINT SimWaveInBackend::OpenDeviceCount() const {
  std::lock_guard registry(m_registryMutex);
  return static_cast<UINT>(m_streams.size());
}

std::uint64_t SimWaveInBackend::DroppedFrames() const {
  std::lock_guard lock(m_mutex);
  return m_dropped;
}

std::vector<WAVEFORMATEX> SimWaveInBackend::OpenFormats() const {
  std::lock_guard registry(m_registryMutex);
  std::vector<WAVEFORMATEX> formats;
  for (const SimWaveInStream* stream : m_streams) formats.push_back(stream->Format());
  return formats;
}

UINT SimWaveInBackend::DeviceCount() {
  std::lock_guard lock(m_mutex);
  return m_deviceCount;
}

MMRESULT SimWaveInBackend::Query(UINT deviceId, const WAVEFORMATEX&) {
  std::lock_guard lock(m_mutex);
  // Checked first because WAVE_MAPPER would otherwise be accepted on a system without devices.
  if (m_deviceCount == 0) return MMSYSERR_BADDEVICEID;
  return deviceId == WAVE_MAPPER || deviceId < m_deviceCount ? MMSYSERR_NOERROR : MMSYSERR_BADDEVICEID;
}

MMRESULT SimWaveInBackend::Open(UINT deviceId, const WAVEFORMATEX& format, WaveInSink& sink,
                                std::unique_ptr<WaveInStream>& stream) {
  // Query locks m_mutex itself, so it runs before the lock below is taken.
  MMRESULT result = Query(deviceId, format);
  if (result != MMSYSERR_NOERROR) return result;
  SimClock clock;
  {
    // Released again before Register, which takes the registry lock: the order is registry first,
    // m_mutex after.
    std::lock_guard lock(m_mutex);
    clock = m_clock;
  }
  auto opened = std::make_unique<SimWaveInStream>(shared_from_this(), format, sink, clock);
  Register(opened.get());
  stream = std::move(opened);
  return MMSYSERR_NOERROR;
}

MMRESULT SimWaveInBackend::OpenPeakMeter(UINT deviceId, WaveInPeakMeter::OnPeak onPeak,
                                         std::unique_ptr<WaveInPeakMeter>& meter) {
  // The layer asks before its own functions; a meter goes straight to the
  // backend, so it asks here.
  MMRESULT result = BeforeCall(WaveInCall::Open);
  // Reached only if no failure was scripted. A meter uses up a failure count for Open just as a
  // device does.
  if (result == MMSYSERR_NOERROR) result = Query(deviceId, WAVEFORMATEX{});
  if (result != MMSYSERR_NOERROR) return result;
  meter = std::make_unique<SimPeakMeter>(shared_from_this(), std::move(onPeak));
  return MMSYSERR_NOERROR;
}

// The callbacks run with the registry lock held, so they must not open or close a stream or meter
// of this backend, nor advance its clock.
void SimWaveInBackend::SendPeak(float peak) {
  std::lock_guard registry(m_registryMutex);
  for (const SimPeakMeter* meter : m_meters) meter->Send(peak);
}

UINT SimWaveInBackend::OpenPeakMeterCount() const {
  std::lock_guard registry(m_registryMutex);
  return static_cast<UINT>(m_meters.size());
}

MMRESULT SimWaveInBackend::BeforeCall(WaveInCall call) {
  std::lock_guard lock(m_mutex);
  auto found = m_failures.find(call);
  if (found == m_failures.end()) return MMSYSERR_NOERROR;
  // Copied out before the erase below, which invalidates `found`.
  MMRESULT result = found->second.result;
  // With times 2, two calls fail and the third passes. A negative count is left as it is, so the
  // rule stays.
  if (found->second.times > 0 && --found->second.times == 0) m_failures.erase(found);
  return result;
}

// Empty returns go first and leave a cut pending: after ReturnEmptyBuffers(2) and
// ReturnNextBufferAt(100), successive calls give kEmpty, kEmpty, 100 and then 0.
DWORD SimWaveInBackend::TakeBufferSwitch() {
  std::lock_guard lock(m_mutex);
  if (m_emptyBuffers > 0) {
    --m_emptyBuffers;
    return kEmpty;
  }
  DWORD cut = m_cutAt;
  m_cutAt = 0;
  return cut;
}

void SimWaveInBackend::AddDropped(std::uint64_t frames) {
  std::lock_guard lock(m_mutex);
  m_dropped += frames;
}

void SimWaveInBackend::Register(SimWaveInStream* stream) {
  std::lock_guard registry(m_registryMutex);
  m_streams.push_back(stream);
}

// Blocks while a registry loop runs, so after it returns no loop can still reach the stream.
void SimWaveInBackend::Unregister(SimWaveInStream* stream) {
  std::lock_guard registry(m_registryMutex);
  std::erase(m_streams, stream);
}

void SimWaveInBackend::Register(SimPeakMeter* meter) {
  std::lock_guard registry(m_registryMutex);
  m_meters.push_back(meter);
}

void SimWaveInBackend::Unregister(SimPeakMeter* meter) {
  std::lock_guard registry(m_registryMutex);
  std::erase(m_meters, meter);
}

std::uint32_t SimWaveInFrameNumber(const BYTE* frame, WORD blockAlign) {
  std::uint32_t number = 0;
  // With a blockAlign of 2, frame 258 is stored as 2, 1 and reads back as 2 + 1 * 256. Frame 65536
  // reads as 0 there, so numbers compare only modulo the frame's width, at most 32 bits.
  for (WORD i = 0; i < blockAlign && i < 4; ++i) number |= static_cast<std::uint32_t>(frame[i]) << (8 * i);
  return number;
}
