// SPDX-License-Identifier: GPL-3.0-or-later
// The seam between the mixer functions and what holds the mixer's state.
//
// A backend counts its devices and opens them. A device reports its whole
// state for each mixer call (MixerTopology.h) and carries out the two
// changes a caller can ask for; the layer decodes and fills the published
// records, so every backend answers the records alike.
//
// Threads: a backend's methods may be called from any thread, concurrently.
// The layer calls one device from one thread at a time.
#pragma once

#include "platform/winmm/MixerTopology.h"
#include "platform/winmm/mixer.h"

#include <memory>
#include <optional>
#include <vector>

// The mixer functions, for backends that log calls or make chosen ones fail.
enum class MixerFunction {
  Open,
  Close,
  GetLineInfo,
  GetLineControls,
  GetControlDetails,
  SetControlDetails,
};

struct MixerCall {
  MixerFunction function = MixerFunction::Open;
  DWORD flags = 0;  // the call's flag word, object type bits included
  // Open: the device id; GetLineInfo: the line id or component type asked
  // for; GetLineControls: the line id (control id for ONEBYID); details: the
  // control id; Close: 0.
  DWORD subject = 0;
};

// Where a device reports the changes made to it, by this program or another.
// Implemented by the layer: thread-safe, and it never blocks, so a device
// may report from inside a callback of its own.
class MixerChangeSink {
 public:
  virtual ~MixerChangeSink() = default;
  // MM_MIXM_CONTROL_CHANGE with the control's id, or MM_MIXM_LINE_CHANGE
  // with the line's id.
  virtual void Changed(UINT message, DWORD id) = 0;
};

class MixerDevice {
 public:
  // No change is reported once the destructor has returned.
  virtual ~MixerDevice() = default;
  // From now on the device reports its changes to `sink`, which outlives it.
  // Called at most once, before any other call. A device that cannot tell
  // its changes reports none.
  virtual void ReportChanges(MixerChangeSink& sink) { (void)sink; }
  // The device's state now. Blocks while the device answers.
  // `valueControl`: the control whose values the call reads, if any; those
  // values are read from the device itself, whatever it keeps between calls.
  virtual MMRESULT Read(MixerTopology& topology, std::optional<DWORD> valueControl) = 0;
  // Called only after a Read of the same mixer call, with a line of that
  // Read: sets the line's volume, one value per channel, within its bounds.
  virtual MMRESULT SetVolume(const MixerSourceLineState& line, const std::vector<DWORD>& volume) = 0;
  // As SetVolume: makes exactly the sources marked in `selected` record. A
  // MUX with none marked records what the system chooses, as it did before
  // the program chose.
  virtual MMRESULT SetSelection(const MixerDestinationState& destination, const std::vector<bool>& selected) = 0;
};

class MixerBackend {
 public:
  virtual ~MixerBackend() = default;
  // Number of devices; 0 when nothing answers.
  virtual UINT DeviceCount() = 0;
  // Opens device `deviceId`: MMSYSERR_BADDEVICEID when there is no such
  // device (not counted first: counting may cost as much as opening).
  virtual MMRESULT Open(UINT deviceId, std::unique_ptr<MixerDevice>& device) = 0;
  // Asked before each mixer function that reaches this backend; a result
  // other than MMSYSERR_NOERROR makes the call fail with it at once.
  virtual MMRESULT BeforeCall(const MixerCall& call) {
    (void)call;
    return MMSYSERR_NOERROR;
  }
};
