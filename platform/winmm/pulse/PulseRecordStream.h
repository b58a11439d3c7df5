// SPDX-License-Identifier: GPL-3.0-or-later
// The two steps every record stream of the wave-input layer takes on
// PulseAudio, the recording's (PulseWaveInStream) and the peak meter's
// (PulsePeakMeter): made under the name WaveInStreamName gives, mixing
// stereo down as pulseaudio does on PipeWire too (PulseRecordStream.cpp
// says why), then connected to its source and waited for.
//
// Threads: with the connection's loop lock held, off its loop thread.
#pragma once

#include "platform/win32/win32_types.h"
#include "platform/winmm/pulse/PulseConnection.h"

#include <pulse/pulseaudio.h>

#include <string>

namespace PulseRecordStream {

// A new stream of `spec` (and `map`, or the server's for none), with
// `role` as its media role when there is one: MMSYSERR_NOERROR, or
// MMSYSERR_NODRIVER without a server, MMSYSERR_NOMEM when none is made.
MMRESULT Make(PulseConnection& pulse, PulseConnection::Lock& lock, const pa_sample_spec& spec,
              const pa_channel_map* map, const char* role, PaStreamPtr& stream);

// A record stream's buffer: the server's largest backlog `maxlength`, and
// `fragsize` bytes at most to a message (-1 for the server's choice of
// either); the playback fields at the server's.
pa_buffer_attr RecordBuffer(uint32_t maxlength, uint32_t fragsize);

// Connects `stream` to `source` (the server's default for none) and waits,
// until `deadline` at the latest, for it to record: MMSYSERR_NOERROR, or
// MMSYSERR_NODRIVER when the server went away, MMSYSERR_BADDEVICEID when
// the source is not there (or went away meanwhile), MMSYSERR_ALLOCATED when
// the server refused the stream. The stream's state callback is set before.
// With `keep` the stream stays on its source; else the server moves it
// along when the default source changes.
MMRESULT Connect(PulseConnection& pulse, PulseConnection::Lock& lock, pa_stream* stream, const std::string& source,
                 bool keep, const pa_buffer_attr& attributes, int flags, PulseConnection::Clock::time_point deadline);

}  // namespace PulseRecordStream
