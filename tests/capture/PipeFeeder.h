// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds the test server's pipe source in real time: frame n of the signal
// is due n / 44100 s after the start, less a lead of 100 ms. pulseaudio's
// pipe source takes whatever arrives as fast as it arrives; PipeWire's reads
// no faster than it plays and fills a gap with silence, so the lead covers a
// feeder descheduled on a busy machine, and frames the pipe has no room for
// wait for it: the signal arrives whole, if late.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

class PipeFeeder {
 public:
  // The pipe source's format: s16le, 2 channels, 44100 Hz.
  static constexpr int kRate = 44100;
  // Left and right sample of frame n.
  using Signal = std::function<void(std::uint64_t n, std::int16_t& left, std::int16_t& right)>;

  PipeFeeder(const std::string& fifo, Signal signal);
  ~PipeFeeder();
  PipeFeeder(const PipeFeeder&) = delete;
  PipeFeeder& operator=(const PipeFeeder&) = delete;

  bool IsFeeding() const { return m_opened.load(); }

 private:
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_opened{false};
  std::thread m_thread;
};
