// Wave input on the PulseAudio server.
//
// Devices: 0 is the server's default source, then every other source in the
// server's order. Device 0 stays with the default source when it changes
// while open; WAVE_MAPPER opens the source that is the default at open time
// and keeps it. Each open device has its own connection and record stream.
//
// Threads: any thread. Every call waits for the server at most
// PulseConnection::kDefaultTimeout; with no server it answers at once.
#pragma once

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

 private:
  struct Target {
    std::string source;  // empty: whichever source is the default
  };
  // The source names in device order. False when the server did not answer.
  static bool ListSources(PulseConnection& connection, PulseConnection::Clock::time_point deadline,
                          std::vector<std::string>& sources);
  // Connects and finds the source of `deviceId`.
  static MMRESULT Resolve(UINT deviceId, PulseConnection::Clock::time_point deadline,
                          std::unique_ptr<PulseConnection>& connection, Target& target);
};
