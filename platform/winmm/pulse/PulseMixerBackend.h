// SPDX-License-Identifier: GPL-3.0-or-later
// The mixer on the PulseAudio server: one device while a server answers,
// whose wave-in destination lists the server's capture inputs
// (PulseMixerTopology.h).
//
// An open device holds one connection and keeps its reading of the server:
// the server reports each change, and the next call reads again; a volume a
// call reads comes fresh from the server, and so does everything once the
// last question is a millisecond old (see PulseMixerBackend.cpp). A device
// whose server went away reconnects on its next call. Each call waits at
// most PulseConnection::kDefaultTimeout for the server. The server's change
// reports are what a device reports as its changes: a source's (its lines'
// VOLUME controls), a source that comes or goes (the lines), the server's
// (the MUX).
//
// The MUX is the process's own choice of source (RecordingSourceChoice.h): a
// selection sets that choice, and a MUX set with no item marked gives the
// choice back to the desktop. The server's default source is never changed;
// picking a line that is a port makes it the active port of its source.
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
