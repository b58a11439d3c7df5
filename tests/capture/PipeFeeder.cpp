// SPDX-License-Identifier: GPL-3.0-or-later
#include "PipeFeeder.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <vector>

// Feeds a FIFO with 16-bit stereo frames from `signal` at the pace of the steady clock, on a
// thread of its own that runs until the destructor stops it. Opening a FIFO for non-blocking
// writing fails while nobody has it open for reading; then no thread starts and m_opened is not
// set.
PipeFeeder::PipeFeeder(const std::string& fifo, Signal signal) {
  int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  m_opened = true;
  m_thread = std::thread([this, fd, signal = std::move(signal)] {
    constexpr std::chrono::milliseconds kLead{100};
    // A start 100 ms in the past makes the first round write kRate / 10 frames at once, a lead for
    // the reader.
    auto start = std::chrono::steady_clock::now() - kLead;
    std::uint64_t next = 0;
    std::vector<std::int16_t> frames;
    while (!m_stop.load()) {
      auto elapsed = std::chrono::steady_clock::now() - start;
      // The target is counted from the start, not per round, so a late wake-up is made up in the
      // next round.
      auto due = static_cast<std::uint64_t>(std::chrono::duration<double>(elapsed).count() * kRate);
      frames.clear();
      for (; next < due; ++next) {
        std::int16_t left, right;
        signal(next, left, right);
        frames.push_back(left);
        frames.push_back(right);
      }
      // Pieces of at most PIPE_BUF bytes go in whole or not at all, so the
      // stream stays frame-aligned; a piece that does not fit now waits for
      // room.
      constexpr std::size_t kPiece = 4096;
      std::size_t bytes = frames.size() * sizeof(std::int16_t);
      const char* data = reinterpret_cast<const char*>(frames.data());
      while (bytes > 0 && !m_stop.load()) {
        std::size_t piece = bytes < kPiece ? bytes : kPiece;
        ssize_t written = ::write(fd, data, piece);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && errno == EAGAIN) {
          pollfd room{fd, POLLOUT, 0};
          ::poll(&room, 1, 20);
          continue;
        }
        if (written != static_cast<ssize_t>(piece)) break;
        data += piece;
        bytes -= piece;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::close(fd);
  });
}

PipeFeeder::~PipeFeeder() {
  // The flag must be set before the join, since the thread's loops end only on it.
  m_stop = true;
  if (m_thread.joinable()) m_thread.join();
}
