// SPDX-License-Identifier: GPL-3.0-or-later
// A peak meter on PulseAudio (WaveInPeakMeter.h): a record stream with
// PA_STREAM_PEAK_DETECT at 25 frames a second, as pavucontrol's meters are,
// so the server sends the peaks it measured and no sound, two to a fragment
// (see PulsePeakMeter.cpp). It does not keep the source from suspending.
//
// Threads: `onPeak` runs on the connection's loop thread, with the loop lock
// held. Open and the destructor on any other thread.
#pragma once

#include <memory>
#include <string>

#include "platform/winmm/WaveInPeakMeter.h"
#include "platform/winmm/pulse/PulseConnection.h"

class PulsePeakMeter final : public WaveInPeakMeter {
 public:
  // `source` empty: the default source, followed when it changes unless
  // `keep`; with `keep` the meter stays on the source it starts on.
  static MMRESULT Open(std::shared_ptr<PulseConnection> connection, const std::string& source, bool keep, OnPeak onPeak,
                       PulseConnection::Clock::time_point deadline, std::unique_ptr<WaveInPeakMeter>& meter);
  ~PulsePeakMeter() override;

 private:
  PulsePeakMeter(std::shared_ptr<PulseConnection> connection, OnPeak onPeak)
      : m_connection(std::move(connection)), m_onPeak(std::move(onPeak)) {}
  static void OnRead(pa_stream* stream, std::size_t bytes, void* self);
  static void OnState(pa_stream* stream, void* self);

  std::shared_ptr<PulseConnection> m_connection;
  PaStreamPtr m_stream;  // freed before m_connection
  const OnPeak m_onPeak;
};
