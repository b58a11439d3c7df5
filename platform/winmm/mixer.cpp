// SPDX-License-Identifier: GPL-3.0-or-later
// The published mixer functions: the open handles, the checks of the
// caller's records, and the dispatch to the device of the backend.
#include "platform/winmm/mixer.h"

#include "platform/winmm/MixerBackendFactory.h"
#include "platform/winmm/MixerCallbackThread.h"
#include "platform/winmm/MixerQueries.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace {

// One open handle: the device and the backend that opened it. Calls on one
// handle are served one at a time.
struct OpenMixer {
  std::shared_ptr<MixerBackend> backend;
  // Null without a callback. Declared before the device, which reports to
  // it until it is gone.
  std::unique_ptr<MixerCallbackThread> callbacks;
  std::mutex mutex;
  std::unique_ptr<MixerDevice> device;
};

// Handle values stay positive as 32-bit numbers (callers treat a negative
// one as no mixer), are never 0 and are not handed out twice in a run.
constexpr std::uintptr_t kFirstHandle = 0x1000;
constexpr std::uintptr_t kHandleStep = 4;
constexpr std::uintptr_t kLastHandle = 0x7FFFFFF0;

std::mutex g_handlesMutex;
std::map<std::uintptr_t, std::shared_ptr<OpenMixer>> g_handles;
std::uintptr_t g_nextHandle = kFirstHandle;

std::shared_ptr<OpenMixer> FindHandleLocked(const std::lock_guard<std::mutex>&, std::uintptr_t value) {
  auto it = g_handles.find(value);
  return it == g_handles.end() ? nullptr : it->second;
}

std::shared_ptr<OpenMixer> FindHandle(std::uintptr_t value) {
  std::lock_guard lock(g_handlesMutex);
  return FindHandleLocked(lock, value);
}

// Runs `answer` on the device that the mixer object names: an open handle
// under either object flag, or under MIXER_OBJECTF_MIXER a device id, which
// is opened for this call only.
template <typename Answer>
MMRESULT WithDevice(HMIXEROBJ object, DWORD flags, MixerCall call, Answer&& answer) {
  const DWORD type = flags & MIXER_OBJECTF_TYPEMASK;
  if (type != MIXER_OBJECTF_MIXER && type != MIXER_OBJECTF_HMIXER) return MMSYSERR_INVALFLAG;
  const auto value = reinterpret_cast<std::uintptr_t>(object);
  if (std::shared_ptr<OpenMixer> open = FindHandle(value)) {
    MMRESULT result = open->backend->BeforeCall(call);
    if (result != MMSYSERR_NOERROR) return result;
    std::lock_guard lock(open->mutex);
    return answer(*open->device);
  }
  if (type == MIXER_OBJECTF_HMIXER) return MMSYSERR_INVALHANDLE;
  if (value > UINT32_MAX) return MMSYSERR_BADDEVICEID;
  std::shared_ptr<MixerBackend> backend = InstalledMixerBackend();
  MMRESULT result = backend->BeforeCall(call);
  if (result != MMSYSERR_NOERROR) return result;
  std::unique_ptr<MixerDevice> device;
  result = backend->Open(static_cast<UINT>(value), device);
  if (result != MMSYSERR_NOERROR) return result;
  return answer(*device);
}

}  // namespace

UINT mixerGetNumDevs() { return InstalledMixerBackend()->DeviceCount(); }

MMRESULT mixerOpen(LPHMIXER phmx, UINT uMxId, DWORD_PTR dwCallback, DWORD_PTR dwInstance, DWORD fdwOpen) {
  (void)dwInstance;
  if (phmx == nullptr) return MMSYSERR_INVALPARAM;
  *phmx = nullptr;
  // Only mixers by id, the one open the system asks for; notifications only
  // to a function.
  const DWORD callbackType = fdwOpen & CALLBACK_TYPEMASK;
  if ((fdwOpen & ~CALLBACK_TYPEMASK) != MIXER_OBJECTF_MIXER) return MMSYSERR_INVALFLAG;
  if (callbackType == CALLBACK_NULL ? dwCallback != 0 : callbackType != CALLBACK_FUNCTION) return MMSYSERR_INVALFLAG;
  if (callbackType == CALLBACK_FUNCTION && dwCallback == 0) return MMSYSERR_INVALPARAM;

  auto open = std::make_shared<OpenMixer>();
  open->backend = InstalledMixerBackend();
  MMRESULT result = open->backend->BeforeCall({MixerFunction::Open, fdwOpen, uMxId});
  if (result != MMSYSERR_NOERROR) return result;
  if (callbackType == CALLBACK_FUNCTION)
    open->callbacks = std::make_unique<MixerCallbackThread>(reinterpret_cast<MIXERCALLBACK>(dwCallback), dwInstance);
  result = open->backend->Open(uMxId, open->device);
  if (result != MMSYSERR_NOERROR) return result;
  if (open->callbacks) open->device->ReportChanges(*open->callbacks);

  MixerCallbackThread* callbacks = open->callbacks.get();
  HMIXER handle;
  {
    std::lock_guard lock(g_handlesMutex);
    std::uintptr_t value = g_nextHandle;
    g_nextHandle = g_nextHandle >= kLastHandle ? kFirstHandle : g_nextHandle + kHandleStep;
    g_handles.emplace(value, std::move(open));
    handle = reinterpret_cast<HMIXER>(value);
  }
  // Changes reported meanwhile are delivered from here on.
  if (callbacks != nullptr) callbacks->SetHandle(handle);
  *phmx = handle;
  return MMSYSERR_NOERROR;
}

MMRESULT mixerClose(HMIXER hmx) {
  const auto value = reinterpret_cast<std::uintptr_t>(hmx);
  std::shared_ptr<OpenMixer> open = FindHandle(value);
  if (!open) return MMSYSERR_INVALHANDLE;
  // Its thread cannot wait for its own end.
  if (open->callbacks && open->callbacks->OnCallbackThread()) return MMSYSERR_HANDLEBUSY;
  MMRESULT result = open->backend->BeforeCall({MixerFunction::Close, 0, 0});
  if (result != MMSYSERR_NOERROR) return result;
  {
    std::lock_guard lock(g_handlesMutex);
    // Another thread may have closed it meanwhile.
    if (g_handles.erase(value) != 1) return MMSYSERR_INVALHANDLE;
  }
  // Without the handle's lock: a callback under way may be waiting for it,
  // and finds the handle closed.
  if (open->callbacks) open->callbacks->Finish();
  return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineInfoA(HMIXEROBJ hmxobj, LPMIXERLINEA pmxl, DWORD fdwInfo) {
  if (pmxl == nullptr || pmxl->cbStruct < sizeof(MIXERLINEA)) return MMSYSERR_INVALPARAM;
  const DWORD query = fdwInfo & MIXER_GETLINEINFOF_QUERYMASK;
  DWORD subject = 0;
  switch (query) {
    case MIXER_GETLINEINFOF_DESTINATION:
      subject = pmxl->dwDestination;
      break;
    case MIXER_GETLINEINFOF_SOURCE:
      subject = pmxl->dwSource;
      break;
    case MIXER_GETLINEINFOF_LINEID:
      subject = pmxl->dwLineID;
      break;
    case MIXER_GETLINEINFOF_COMPONENTTYPE:
      subject = pmxl->dwComponentType;
      break;
    default:
      return MMSYSERR_INVALFLAG;
  }
  return WithDevice(hmxobj, fdwInfo, {MixerFunction::GetLineInfo, fdwInfo, subject}, [&](MixerDevice& device) {
    MixerTopology topology;
    MMRESULT result = device.Read(topology, std::nullopt);
    return result != MMSYSERR_NOERROR ? result : AnswerLineInfo(topology, *pmxl, query);
  });
}

MMRESULT mixerGetLineControlsA(HMIXEROBJ hmxobj, LPMIXERLINECONTROLSA pmxlc, DWORD fdwControls) {
  if (pmxlc == nullptr || pmxlc->cbStruct < sizeof(MIXERLINECONTROLSA)) return MMSYSERR_INVALPARAM;
  const DWORD query = fdwControls & MIXER_GETLINECONTROLSF_QUERYMASK;
  if (query > MIXER_GETLINECONTROLSF_ONEBYTYPE) return MMSYSERR_INVALFLAG;
  const DWORD subject = query == MIXER_GETLINECONTROLSF_ONEBYID ? pmxlc->dwControlID : pmxlc->dwLineID;
  return WithDevice(hmxobj, fdwControls, {MixerFunction::GetLineControls, fdwControls, subject},
                    [&](MixerDevice& device) {
                      MixerTopology topology;
                      MMRESULT result = device.Read(topology, std::nullopt);
                      return result != MMSYSERR_NOERROR ? result : AnswerLineControls(topology, *pmxlc, query);
                    });
}

MMRESULT mixerGetControlDetailsA(HMIXEROBJ hmxobj, LPMIXERCONTROLDETAILS pmxcd, DWORD fdwDetails) {
  if (pmxcd == nullptr || pmxcd->cbStruct < sizeof(MIXERCONTROLDETAILS)) return MMSYSERR_INVALPARAM;
  const DWORD query = fdwDetails & MIXER_GETCONTROLDETAILSF_QUERYMASK;
  if (query > MIXER_GETCONTROLDETAILSF_LISTTEXT) return MMSYSERR_INVALFLAG;
  return WithDevice(
      hmxobj, fdwDetails, {MixerFunction::GetControlDetails, fdwDetails, pmxcd->dwControlID}, [&](MixerDevice& device) {
        MixerTopology topology;
        MMRESULT result =
            device.Read(topology, query == MIXER_GETCONTROLDETAILSF_VALUE ? std::optional<DWORD>(pmxcd->dwControlID)
                                                                          : std::nullopt);
        return result != MMSYSERR_NOERROR ? result : AnswerControlDetails(topology, *pmxcd, query);
      });
}

MMRESULT mixerSetControlDetails(HMIXEROBJ hmxobj, LPMIXERCONTROLDETAILS pmxcd, DWORD fdwDetails) {
  if (pmxcd == nullptr || pmxcd->cbStruct < sizeof(MIXERCONTROLDETAILS)) return MMSYSERR_INVALPARAM;
  if ((fdwDetails & MIXER_SETCONTROLDETAILSF_QUERYMASK) != MIXER_SETCONTROLDETAILSF_VALUE) return MMSYSERR_INVALFLAG;
  return WithDevice(hmxobj, fdwDetails, {MixerFunction::SetControlDetails, fdwDetails, pmxcd->dwControlID},
                    [&](MixerDevice& device) {
                      MixerTopology topology;
                      MMRESULT result = device.Read(topology, std::nullopt);
                      return result != MMSYSERR_NOERROR ? result : ApplyControlDetails(topology, *pmxcd, device);
                    });
}
