// Feeds the test server's pipe source in real time. The pipe source takes
// whatever arrives as fast as it arrives, so the feeder paces itself by the
// clock: frame n of the signal is due n / 44100 s after the start, and
// frames the pipe has no room for are dropped, never delayed.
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
