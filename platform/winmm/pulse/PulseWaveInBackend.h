// SPDX-License-Identifier: GPL-3.0-or-later
// Wave input on the PulseAudio server.
//
// Devices: 0 and WAVE_MAPPER are the source this process chose through the
// mixer's MUX (RecordingSourceChoice.h), opened by name and kept: a stream fails
// when its source goes away rather than record another. Without a choice they
// are the desktop's default source, followed when it changes. Then come every
// other source in the server's order. Each open device has its own record stream; the devices open
// at the same time share one connection, so that the server's data for all
// of them (the recording and the waveform probe read the same source) wakes
// one loop thread, not one each. A connection that failed is never shared
// again: the next Open connects anew. On PipeWire each device connects on
// its own: its PulseAudio service (0.3.65) holds the data of a client's
// second record stream back, for up to a second at a time, and a recording
// beside the waveform probe would come out short.
//
// Threads: any thread. Every call waits for the server at most
// PulseConnection::kDefaultTimeout; with no server it answers at once.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/winmm/WaveInBackend.h"
#include "platform/winmm/pulse/PulseConnection.h"

class PulseWaveInBackend final : public WaveInBackend {
 public:
  UINT DeviceCount() override;
  MMRESULT Query(UINT deviceId, const WAVEFORMATEX& format) override;
  MMRESULT Open(UINT deviceId, const WAVEFORMATEX& format, WaveInSink& sink,
                std::unique_ptr<WaveInStream>& stream) override;
  MMRESULT OpenPeakMeter(UINT deviceId, WaveInPeakMeter::OnPeak onPeak,
                         std::unique_ptr<WaveInPeakMeter>& meter) override;

 private:
  struct Target {
    std::string source;  // empty: whichever source is the default
    bool keep = true;    // false: follows the default source
  };
  // The source names in device order. False when the server did not answer.
  static bool ListSources(PulseConnection& connection, PulseConnection::Clock::time_point deadline,
                          std::vector<std::string>& sources);
  // Finds the source of `deviceId` through `connection`.
  static MMRESULT Resolve(UINT deviceId, PulseConnection& connection, PulseConnection::Clock::time_point deadline,
                          Target& target);
  // The connection of the devices open now, or a new one; null when no
  // server answered before `deadline`.
  std::shared_ptr<PulseConnection> SharedConnection(PulseConnection::Clock::time_point deadline);
  // What a stream of `deviceId` opens on: the shared connection, the source
  // and the deadline of the default timeout. MMSYSERR_NOERROR, or why not.
  struct Opening {
    std::shared_ptr<PulseConnection> connection;
    Target target;
    PulseConnection::Clock::time_point deadline;
  };
  MMRESULT PrepareOpening(UINT deviceId, Opening& opening);
  // Whether the server is PipeWire's PulseAudio service.
  static bool ServedByPipeWire(PulseConnection& connection, PulseConnection::Clock::time_point deadline);

  std::mutex m_mutex;
  std::weak_ptr<PulseConnection> m_shared;  // under m_mutex
};
