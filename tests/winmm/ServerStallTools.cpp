// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/winmm/ServerStallTools.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

PipeWriter::PipeWriter(const std::string& fifo, std::uint32_t frames, WhileTheServerStalls whileStalled) {
  m_thread = std::thread([this, fifo, frames, whileStalled] {
    Write(fifo, frames, whileStalled);
    m_finished = true;
  });
}

void PipeWriter::Write(const std::string& fifo, std::uint32_t frames, WhileTheServerStalls whileStalled) {
  int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  if (fd < 0) return;
  // About six seconds of the signal.
  constexpr int kLargestPipe = 1 << 20;
  if (whileStalled == WhileTheServerStalls::KeepPace) fcntl(fd, F_SETPIPE_SZ, kLargestPipe);
  // Blocking writes from here on: the source may fall behind.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // 10 ms a chunk, written in real time: the pipe source passes on what
  // it reads as fast as it reads it. The first 100 ms go at once, so that
  // a writer descheduled on a busy machine does not leave the source
  // without data (it would fill the gap with silence).
  constexpr std::uint32_t kChunk = 441;
  std::vector<std::int16_t> chunk;
  auto due = std::chrono::steady_clock::now() - std::chrono::milliseconds(100);
  for (std::uint32_t n = 0; n < frames && !m_stop; due += std::chrono::milliseconds(10)) {
    std::this_thread::sleep_until(due);
    chunk.clear();
    for (std::uint32_t i = 0; i < kChunk && n < frames; ++i, ++n) {
      chunk.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(n)));
      chunk.push_back(kPipeMarker);
    }
    const char* bytes = reinterpret_cast<const char*>(chunk.data());
    std::size_t left = chunk.size() * sizeof(std::int16_t);
    while (left > 0) {
      ssize_t written = write(fd, bytes, left);
      if (written <= 0) {
        close(fd);
        return;
      }
      bytes += written;
      left -= static_cast<std::size_t>(written);
    }
  }
  close(fd);
}

PipeWriter::~PipeWriter() {
  m_stop = true;
  m_thread.join();
}

PipeRun PipeRunFromFrameZero(const std::vector<BYTE>& data) {
  const std::size_t frames = data.size() / 4;
  auto left = [&](std::size_t i) { return static_cast<std::uint16_t>(data[4 * i] | (data[4 * i + 1] << 8)); };
  auto right = [&](std::size_t i) { return static_cast<std::int16_t>(data[4 * i + 2] | (data[4 * i + 3] << 8)); };
  // The FIFO may still hold the tail of an earlier writer, which the source
  // passes on first.
  std::size_t first = 0;
  while (first < frames && !(right(first) == PipeWriter::kPipeMarker && left(first) == 0)) ++first;
  PipeRun run;
  for (std::size_t i = first; i < frames && right(i) == PipeWriter::kPipeMarker; ++i) {
    if (run.unbroken == run.signal && left(i) == static_cast<std::uint16_t>(run.signal)) ++run.unbroken;
    ++run.signal;
  }
  return run;
}

FullCpuLoad::FullCpuLoad(std::chrono::seconds limit) {
  const std::string workers = std::to_string(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
  const std::string timeout = std::to_string(limit.count()) + "s";
  std::vector<std::string> argv{"stress-ng", "--cpu", workers, "--timeout", timeout, "--quiet"};
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  if (posix_spawnp(&m_pid, "stress-ng", &actions, nullptr, args.data(), environ) != 0) m_pid = -1;
  posix_spawn_file_actions_destroy(&actions);
}

FullCpuLoad::~FullCpuLoad() {
  if (m_pid <= 0) return;
  // stress-ng ends its workers when it is asked to end.
  ::kill(m_pid, SIGTERM);
  int status = 0;
  waitpid(m_pid, &status, 0);
}

bool StallServer(const std::string& dir, std::chrono::milliseconds duration) {
  pid_t pid = 0;
  std::ifstream(dir + "/pulse/pid") >> pid;
  if (pid <= 0 || ::kill(pid, SIGSTOP) != 0) return false;
  std::this_thread::sleep_for(duration);
  return ::kill(pid, SIGCONT) == 0;
}
