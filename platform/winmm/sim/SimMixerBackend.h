// SPDX-License-Identifier: GPL-3.0-or-later
// A mixer whose lines, controls and values a test gives, which logs every
// call that reaches it and makes chosen calls fail, so that a test can
// reach every failure path and show which calls were made and which not.
//
// Sets change the scripted state as a device would, so a later read sees
// them (a MUX set with no item marked brings back the selection the test
// scripted, the system's own), and report the change (MM_MIXM_CONTROL_CHANGE for the control) to
// every open device that reports changes, as ReportChange does for a change
// a test makes "in another program". Threads: every method may be called
// from any thread.
#pragma once

#include "platform/winmm/MixerBackend.h"

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// A rule for calls to fail: every call of `function` whose query bits
// (flags & 0xF) and subject match the ones given (or any, when not given).
struct MixerFailure {
  MixerFunction function = MixerFunction::Open;
  std::optional<DWORD> query;
  std::optional<DWORD> subject;
  MMRESULT result = MMSYSERR_ERROR;
};

class SimMixerBackend : public MixerBackend {
 public:
  // One device holding `topology`.
  explicit SimMixerBackend(MixerTopology topology = {});

  // 0 makes a system without a mixer.
  void SetDeviceCount(UINT count);
  void SetTopology(MixerTopology topology);
  MixerTopology Topology() const;
  // Tells every open device that reports changes of `message` for `id`.
  void ReportChange(UINT message, DWORD id);

  void Fail(MixerFailure failure);
  void ClearFailures();

  // Every call that reached the backend, in order.
  std::vector<MixerCall> Calls() const;
  std::size_t CountCalls(MixerFunction function, std::optional<DWORD> query = std::nullopt) const;
  void ClearCalls();

  UINT DeviceCount() override;
  MMRESULT Open(UINT deviceId, std::unique_ptr<MixerDevice>& device) override;
  MMRESULT BeforeCall(const MixerCall& call) override;

 private:
  class Device;

  void Register(MixerChangeSink* sink);
  void Unregister(MixerChangeSink* sink);
  void ReportLocked(const std::lock_guard<std::mutex>& lock, UINT message, DWORD id);

  mutable std::mutex m_mutex;
  // Where the open devices report; sinks never block, so they are told with
  // m_mutex held.
  std::vector<MixerChangeSink*> m_sinks;
  UINT m_deviceCount = 1;
  MixerTopology m_topology;
  // Each destination's selection as the test scripted it, by line id.
  std::map<DWORD, std::vector<bool>> m_systemSelection;
  std::vector<MixerFailure> m_failures;
  std::vector<MixerCall> m_calls;
};

// A source line with `channels` channels all at `volume`, range 0..65535.
MixerSourceLineState SimSourceLine(DWORD lineId, DWORD componentType, std::string name, DWORD volume = 0,
                                   DWORD channels = 2);
// A device whose only destination is the wave-in one (line id 0xFFFF0000)
// with `sources` in order and a selector of `selector` type, first source
// selected.
MixerTopology SimWaveInMixer(std::vector<MixerSourceLineState> sources,
                             MixerSelectorType selector = MixerSelectorType::Mux);
