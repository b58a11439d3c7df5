// SPDX-License-Identifier: GPL-3.0-or-later
// The mixer on the PulseAudio server: one device while a server answers,
// whose wave-in destination lists the server's capture inputs
// (PulseMixerTopology.h).
//
// An open device holds one connection and asks the server on every call, so
// a change made by another program is seen by the next call: the default
// source and the volume a call reads come fresh from the server, the list of
// sources is kept until the server reports a change (see
// PulseMixerBackend.cpp). A device whose server went away reconnects on
// its next call. Each call waits at most PulseConnection::kDefaultTimeout
// for the server. The server's change reports are what a device reports as
// its changes: a source's (its lines' VOLUME controls), a source that comes
// or goes (the lines), the server's (the MUX).
//
// Threads: as MixerBackend.h.
#pragma once

#include "platform/winmm/MixerBackend.h"

class PulseMixerBackend : public MixerBackend {
 public:
  // Connects for the count and lets go again.
  UINT DeviceCount() override;
  // Device 0 when a server answers; MMSYSERR_BADDEVICEID otherwise.
  MMRESULT Open(UINT deviceId, std::unique_ptr<MixerDevice>& device) override;
};
