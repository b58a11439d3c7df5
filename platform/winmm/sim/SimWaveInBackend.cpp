#include "platform/winmm/sim/SimWaveInBackend.h"

#include <algorithm>

#include "platform/winmm/sim/SimWaveInStream.h"

SimWaveInBackend::SimWaveInBackend(UINT deviceCount, SimClock clock) : deviceCount_(deviceCount), clock_(clock) {}

SimWaveInBackend::~SimWaveInBackend() = default;

void SimWaveInBackend::SetDeviceCount(UINT count) {
  std::lock_guard lock(mutex_);
  deviceCount_ = count;
}

void SimWaveInBackend::SetClock(SimClock clock) {
  std::lock_guard lock(mutex_);
  clock_ = clock;
}

void SimWaveInBackend::AdvanceFrames(std::uint64_t frames) {
  std::lock_guard registry(registryMutex_);
  for (SimWaveInStream* stream : streams_) stream->Advance(frames);
  for (SimWaveInStream* stream : streams_) stream->Sink().WaitForCallbacks();
}

void SimWaveInBackend::AdvanceMilliseconds(std::uint64_t milliseconds) {
  std::lock_guard registry(registryMutex_);
  for (SimWaveInStream* stream : streams_) stream->AdvanceMilliseconds(milliseconds);
  for (SimWaveInStream* stream : streams_) stream->Sink().WaitForCallbacks();
}

void SimWaveInBackend::FailCall(WaveInCall call, MMRESULT result, int times) {
  std::lock_guard lock(mutex_);
  if (times == 0)
    failures_.erase(call);
  else
    failures_[call] = {result, times};
}

void SimWaveInBackend::ClearFailures() {
  std::lock_guard lock(mutex_);
  failures_.clear();
}

void SimWaveInBackend::ReturnEmptyBuffers(int count) {
  std::lock_guard lock(mutex_);
  emptyBuffers_ = std::max(count, 0);
}

void SimWaveInBackend::ReturnNextBufferAt(DWORD bytes) {
  std::lock_guard lock(mutex_);
  cutAt_ = bytes == kEmpty ? 0 : bytes;
}

void SimWaveInBackend::DisconnectAll() {
  std::lock_guard registry(registryMutex_);
  for (SimWaveInStream* stream : streams_) stream->Disconnect();
  for (SimWaveInStream* stream : streams_) stream->Sink().WaitForCallbacks();
}

UINT SimWaveInBackend::OpenDeviceCount() const {
  std::lock_guard registry(registryMutex_);
  return static_cast<UINT>(streams_.size());
}

std::uint64_t SimWaveInBackend::DroppedFrames() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

std::vector<WAVEFORMATEX> SimWaveInBackend::OpenFormats() const {
  std::lock_guard registry(registryMutex_);
  std::vector<WAVEFORMATEX> formats;
  for (const SimWaveInStream* stream : streams_) formats.push_back(stream->Format());
  return formats;
}

UINT SimWaveInBackend::DeviceCount() {
  std::lock_guard lock(mutex_);
  return deviceCount_;
}

MMRESULT SimWaveInBackend::Query(UINT deviceId, const WAVEFORMATEX&) {
  std::lock_guard lock(mutex_);
  if (deviceCount_ == 0) return MMSYSERR_BADDEVICEID;
  return deviceId == WAVE_MAPPER || deviceId < deviceCount_ ? MMSYSERR_NOERROR : MMSYSERR_BADDEVICEID;
}

MMRESULT SimWaveInBackend::Open(UINT deviceId, const WAVEFORMATEX& format, WaveInSink& sink,
                                std::unique_ptr<WaveInStream>& stream) {
  MMRESULT result = Query(deviceId, format);
  if (result != MMSYSERR_NOERROR) return result;
  SimClock clock;
  {
    std::lock_guard lock(mutex_);
    clock = clock_;
  }
  auto opened = std::make_unique<SimWaveInStream>(shared_from_this(), format, sink, clock);
  Register(opened.get());
  stream = std::move(opened);
  return MMSYSERR_NOERROR;
}

MMRESULT SimWaveInBackend::BeforeCall(WaveInCall call) {
  std::lock_guard lock(mutex_);
  auto found = failures_.find(call);
  if (found == failures_.end()) return MMSYSERR_NOERROR;
  MMRESULT result = found->second.result;
  if (found->second.times > 0 && --found->second.times == 0) failures_.erase(found);
  return result;
}

DWORD SimWaveInBackend::TakeBufferSwitch() {
  std::lock_guard lock(mutex_);
  if (emptyBuffers_ > 0) {
    --emptyBuffers_;
    return kEmpty;
  }
  DWORD cut = cutAt_;
  cutAt_ = 0;
  return cut;
}

void SimWaveInBackend::AddDropped(std::uint64_t frames) {
  std::lock_guard lock(mutex_);
  dropped_ += frames;
}

void SimWaveInBackend::Register(SimWaveInStream* stream) {
  std::lock_guard registry(registryMutex_);
  streams_.push_back(stream);
}

void SimWaveInBackend::Unregister(SimWaveInStream* stream) {
  std::lock_guard registry(registryMutex_);
  std::erase(streams_, stream);
}

std::uint32_t SimWaveInFrameNumber(const BYTE* frame, WORD blockAlign) {
  std::uint32_t number = 0;
  for (WORD i = 0; i < blockAlign && i < 4; ++i) number |= static_cast<std::uint32_t>(frame[i]) << (8 * i);
  return number;
}
