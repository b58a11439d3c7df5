// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/winmm/wavein.h"

#include "platform/winmm/WaveInBackendFactory.h"
#include "platform/winmm/WaveInHandleTable.h"

namespace {

// Checks the arguments of each wave-input call, asks the backend through BeforeCall whether it may
// go ahead, and passes the work to a WaveInHandle. WaveInHandleTable maps the caller's handle to
// that object: waveInOpen inserts it, waveInClose erases it, and the calls between look it up.
// Each call holds its own shared_ptr to the device, so the object outlives the call even if
// another thread erases the entry meanwhile.
constexpr DWORD kOpenFlags = WAVE_FORMAT_QUERY | WAVE_ALLOWSYNC | WAVE_MAPPED | WAVE_FORMAT_DIRECT | CALLBACK_TYPEMASK;
constexpr DWORD kLowestRate = 8000;
constexpr DWORD kHighestRate = 48000;

bool IsSupportedFormat(const WAVEFORMATEX& format) {
  if (format.wFormatTag != WAVE_FORMAT_PCM) return false;
  if (format.nChannels != 1 && format.nChannels != 2) return false;
  if (format.wBitsPerSample != 8 && format.wBitsPerSample != 16) return false;
  if (format.nSamplesPerSec < kLowestRate || format.nSamplesPerSec > kHighestRate) return false;
  // For 2 channels of 16 bits the block is 2 * 16 / 8 = 4 bytes, so 48000 Hz needs 192000 bytes
  // per second on the next line.
  if (format.nBlockAlign != format.nChannels * format.wBitsPerSample / 8) return false;
  return format.nAvgBytesPerSec == format.nBlockAlign * format.nSamplesPerSec;
}

// Looks the handle up and asks its backend whether the call may go ahead.
MMRESULT FindDevice(HWAVEIN hwi, WaveInCall call, std::shared_ptr<WaveInHandle>& device) {
  device = WaveInHandleTable::Instance().Find(hwi);
  if (!device) return MMSYSERR_INVALHANDLE;
  return device->Backend().BeforeCall(call);
}

// The shared path of the three header calls. The handle is checked first, then the header, then
// the backend is asked, so a bad argument never reaches BeforeCall. `action` is the WaveInHandle
// method that does the work.
MMRESULT HeaderCall(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh, WaveInCall call,
                    MMRESULT (WaveInHandle::*action)(WAVEHDR&)) {
  std::shared_ptr<WaveInHandle> device = WaveInHandleTable::Instance().Find(hwi);
  if (!device) return MMSYSERR_INVALHANDLE;
  if (pwh == nullptr || cbwh < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  // Unprepare is exempt, so a header whose data pointer or length has already been cleared can
  // still be unprepared.
  if (call != WaveInCall::UnprepareHeader && (pwh->lpData == nullptr || pwh->dwBufferLength == 0))
    return MMSYSERR_INVALPARAM;
  MMRESULT allowed = device->Backend().BeforeCall(call);
  if (allowed != MMSYSERR_NOERROR) return allowed;
  return ((*device).*action)(*pwh);
}

MMRESULT DeviceCall(HWAVEIN hwi, WaveInCall call, MMRESULT (WaveInHandle::*action)()) {
  std::shared_ptr<WaveInHandle> device;
  MMRESULT result = FindDevice(hwi, call, device);
  if (result != MMSYSERR_NOERROR) return result;
  return ((*device).*action)();
}

}  // namespace

UINT waveInGetNumDevs() {
  std::shared_ptr<WaveInBackend> backend = InstalledWaveInBackend();
  // The return type has no room for an error code, so a refusal by the backend reads as no
  // devices.
  if (backend->BeforeCall(WaveInCall::GetNumDevs) != MMSYSERR_NOERROR) return 0;
  return backend->DeviceCount();
}

MMRESULT waveInOpen(LPHWAVEIN phwi, UINT uDeviceID, LPCWAVEFORMATEX pwfx, DWORD_PTR dwCallback, DWORD_PTR dwInstance,
                    DWORD fdwOpen) {
  const bool query = (fdwOpen & WAVE_FORMAT_QUERY) != 0;
  // Cleared before any check, so that every failure below leaves the caller a null handle. A query
  // leaves *phwi untouched.
  if (phwi != nullptr && !query) *phwi = nullptr;
  if (fdwOpen & ~kOpenFlags) return MMSYSERR_INVALFLAG;
  if (pwfx == nullptr || (phwi == nullptr && !query)) return MMSYSERR_INVALPARAM;

  const DWORD callbackType = fdwOpen & CALLBACK_TYPEMASK;
  if (callbackType != CALLBACK_NULL && callbackType != CALLBACK_FUNCTION && callbackType != CALLBACK_EVENT)
    return MMSYSERR_NOTSUPPORTED;
  if (callbackType == CALLBACK_EVENT && dwCallback == 0) return MMSYSERR_INVALPARAM;

  std::shared_ptr<WaveInBackend> backend = InstalledWaveInBackend();
  MMRESULT allowed = backend->BeforeCall(WaveInCall::Open);
  if (allowed != MMSYSERR_NOERROR) return allowed;
  if (!IsSupportedFormat(*pwfx)) return WAVERR_BADFORMAT;
  // A query ends here, after the same flag, callback and format checks as a real open, and creates
  // no handle.
  if (query) return backend->Query(uDeviceID, *pwfx);

  WaveInHandleTable& table = WaveInHandleTable::Instance();
  // Drawn before the open because WaveInHandle::Open takes it; it enters the table only once the
  // open has succeeded.
  HWAVEIN handle = table.NewHandle();
  std::unique_ptr<WaveInHandle> device;
  MMRESULT result =
      WaveInHandle::Open(handle, std::move(backend), uDeviceID, *pwfx, {callbackType, dwCallback, dwInstance}, device);
  if (result != MMSYSERR_NOERROR) return result;
  *phwi = handle;
  // *phwi is set and the table knows the handle before Announce runs, so a callback that uses
  // either finds the device.
  table.Insert(handle, std::move(device))->Announce();
  return MMSYSERR_NOERROR;
}

MMRESULT waveInPrepareHeader(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh) {
  return HeaderCall(hwi, pwh, cbwh, WaveInCall::PrepareHeader, &WaveInHandle::PrepareHeader);
}

MMRESULT waveInAddBuffer(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh) {
  return HeaderCall(hwi, pwh, cbwh, WaveInCall::AddBuffer, &WaveInHandle::AddBuffer);
}

MMRESULT waveInUnprepareHeader(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh) {
  return HeaderCall(hwi, pwh, cbwh, WaveInCall::UnprepareHeader, &WaveInHandle::UnprepareHeader);
}

MMRESULT waveInStart(HWAVEIN hwi) { return DeviceCall(hwi, WaveInCall::Start, &WaveInHandle::Start); }

MMRESULT waveInStop(HWAVEIN hwi) { return DeviceCall(hwi, WaveInCall::Stop, &WaveInHandle::Stop); }

MMRESULT waveInReset(HWAVEIN hwi) { return DeviceCall(hwi, WaveInCall::Reset, &WaveInHandle::Reset); }

MMRESULT waveInClose(HWAVEIN hwi) {
  std::shared_ptr<WaveInHandle> device;
  MMRESULT result = FindDevice(hwi, WaveInCall::Close, device);
  if (result != MMSYSERR_NOERROR) return result;
  result = device->Close();
  // Erased only after a successful Close: when Close refuses, the handle stays valid and the
  // caller can try again.
  if (result == MMSYSERR_NOERROR) WaveInHandleTable::Instance().Erase(hwi);
  return result;
}

MMRESULT waveInGetPosition(HWAVEIN hwi, LPMMTIME pmmt, UINT cbmmt) {
  std::shared_ptr<WaveInHandle> device = WaveInHandleTable::Instance().Find(hwi);
  if (!device) return MMSYSERR_INVALHANDLE;
  if (pmmt == nullptr || cbmmt < sizeof(MMTIME)) return MMSYSERR_INVALPARAM;
  MMRESULT allowed = device->Backend().BeforeCall(WaveInCall::GetPosition);
  if (allowed != MMSYSERR_NOERROR) return allowed;
  return device->GetPosition(*pmmt);
}
