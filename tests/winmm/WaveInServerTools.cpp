#include "WaveInServerTools.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>

namespace {
std::string SoundServerScript() { return std::string(TEST_SOURCE_DIR) + "/scripts/sound-server"; }
}  // namespace

int RunCommand(const std::string& command) {
  int status = std::system((command + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string CommandOutput(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char chunk[4096];
  std::size_t count;
  while ((count = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, count);
  pclose(pipe);
  return output;
}

ServerEnvironment::ServerEnvironment(const std::string& dir) {
  m_environment.Set("XDG_RUNTIME_DIR", dir);
  m_environment.Set("HOME", dir + "/home");
  m_environment.Unset("PULSE_SERVER");
}

OwnSoundServer::OwnSoundServer(Starting starting) {
  if (starting == Starting::Now) Start();
}

bool OwnSoundServer::Start() {
  m_started = RunCommand(SoundServerScript() + " start " + Dir()) == 0;
  return m_started;
}

OwnSoundServer::~OwnSoundServer() {
  if (m_started) RunCommand(SoundServerScript() + " stop " + Dir());
}

bool OwnSoundServer::Kill() {
  pid_t pid = 0;
  std::ifstream(m_folder / "pulse/pid") >> pid;
  if (pid <= 0 || ::kill(pid, SIGKILL) != 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (::kill(pid, 0) == 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

bool OwnSoundServer::Stall(std::chrono::milliseconds duration) {
  pid_t pid = 0;
  std::ifstream(m_folder / "pulse/pid") >> pid;
  if (pid <= 0 || ::kill(pid, SIGSTOP) != 0) return false;
  std::this_thread::sleep_for(duration);
  return ::kill(pid, SIGCONT) == 0;
}

TonePlayer::TonePlayer(double frequency) {
  m_thread = std::thread([this, frequency] {
    FILE* pacat = popen(
        "exec pacat --playback --raw --latency-msec=20 --device=virt --format=s16le --rate=44100 --channels=2", "w");
    if (pacat == nullptr) return;
    constexpr int kRate = 44100;
    constexpr int kChunk = 441;
    std::vector<std::int16_t> chunk(2 * kChunk);
    std::uint64_t n = 0;
    while (!m_stop) {
      for (int i = 0; i < kChunk; ++i, ++n) {
        double phase = 2 * std::numbers::pi * frequency * static_cast<double>(n) / kRate;
        auto value = static_cast<std::int16_t>(12000 * std::sin(phase));
        chunk[2 * i] = value;
        chunk[2 * i + 1] = value;
      }
      // pacat takes it at the sink's pace, so this paces the thread.
      if (std::fwrite(chunk.data(), sizeof(std::int16_t), chunk.size(), pacat) != chunk.size()) break;
      m_written += kChunk;
    }
    pclose(pacat);
  });
}

TonePlayer::~TonePlayer() {
  m_stop = true;
  m_thread.join();
}

PipeWriter::PipeWriter(const std::string& fifo, std::uint32_t frames, WhileTheServerStalls whileStalled) {
  m_thread = std::thread([this, fifo, frames, whileStalled] {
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
  });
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

namespace {

void Fft(std::vector<std::complex<double>>& data) {
  const std::size_t n = data.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(data[i], data[j]);
  }
  for (std::size_t length = 2; length <= n; length <<= 1) {
    double angle = -2 * std::numbers::pi / static_cast<double>(length);
    std::complex<double> step(std::cos(angle), std::sin(angle));
    for (std::size_t start = 0; start < n; start += length) {
      std::complex<double> w(1);
      for (std::size_t k = 0; k < length / 2; ++k) {
        std::complex<double> even = data[start + k];
        std::complex<double> odd = data[start + k + length / 2] * w;
        data[start + k] = even + odd;
        data[start + k + length / 2] = even - odd;
        w *= step;
      }
    }
  }
}

}  // namespace

double DominantFrequency(const std::vector<double>& samples, double rate) {
  if (samples.size() < 16) return 0;
  std::size_t size = 1;
  while (size < 4 * samples.size()) size <<= 1;
  std::vector<std::complex<double>> data(size);
  double mean = 0;
  for (double sample : samples) mean += sample;
  mean /= static_cast<double>(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    double window = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) /
                                         static_cast<double>(samples.size() - 1));
    data[i] = (samples[i] - mean) * window;
  }
  Fft(data);
  std::size_t peak = 1;
  for (std::size_t i = 1; i < size / 2; ++i)
    if (std::abs(data[i]) > std::abs(data[peak])) peak = i;
  double left = std::log(std::abs(data[peak - 1]) + 1e-12);
  double middle = std::log(std::abs(data[peak]) + 1e-12);
  double right = std::log(std::abs(data[peak + 1]) + 1e-12);
  double offset = 0.5 * (left - right) / (left - 2 * middle + right);
  return (static_cast<double>(peak) + offset) * rate / static_cast<double>(size);
}

std::vector<double> FirstChannel(const std::vector<BYTE>& data, WORD channels, WORD bits) {
  std::vector<double> samples;
  const std::size_t frame = channels * bits / 8;
  for (std::size_t at = 0; at + frame <= data.size(); at += frame) {
    if (bits == 8) {
      samples.push_back(static_cast<double>(data[at]) - 128.0);
    } else {
      auto value = static_cast<std::int16_t>(data[at] | (data[at + 1] << 8));
      samples.push_back(value);
    }
  }
  return samples;
}
