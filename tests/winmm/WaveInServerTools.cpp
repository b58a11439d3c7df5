// SPDX-License-Identifier: GPL-3.0-or-later
#include "WaveInServerTools.h"

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>

#include "tests/support/WaitUntil.h"

namespace {
// Drives sound servers through shell commands and measures the pitch of what was recorded from
// them. The server functions build a command line for the script and read success from its exit
// code, while Kill goes by the pid file. TonePlayer feeds pacat from its own thread. For the
// analysis, FirstChannel turns bytes into samples, which DominantFrequency windows, pads and
// passes to Fft.
std::string SoundServerScript() { return std::string(TEST_SOURCE_DIR) + "/scripts/sound-server"; }
}  // namespace

int RunCommand(const std::string& command) {
  int status = std::system((command + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int SetDefaultSource(const std::string& dir, const std::string& name) {
  return RunCommand(SoundServerScript() + " default-source '" + dir + "' '" + name + "'");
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
  // pid is 0 when the file is absent or holds no number; kill would take 0 as the caller's whole
  // process group.
  if (pid <= 0 || ::kill(pid, SIGKILL) != 0) return false;
  return WaitUntil([pid] { return ::kill(pid, 0) != 0; });
}

bool OwnSoundServer::Stall(std::chrono::milliseconds duration) { return StallServer(Dir(), duration); }

TonePlayer::TonePlayer(double frequency) {
  m_thread = std::thread([this, frequency] {
    FILE* pacat = popen(
        "exec pacat --playback --raw --latency-msec=20 --device=virt --format=s16le --rate=44100 --channels=2", "w");
    if (pacat == nullptr) return;
    constexpr int kRate = 44100;
    constexpr int kChunk = kChunkFrames;
    std::vector<std::int16_t> chunk(2 * kChunk);
    std::uint64_t n = 0;
    while (!m_stop) {
      for (std::size_t i = 0; i < kChunk; ++i, ++n) {
        // n runs on from chunk to chunk: 441 frames of 440 Hz are 4.4 periods, so starting each
        // chunk at phase 0 would break the wave.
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

namespace {

// In-place radix-2 transform; the length must be a power of two, which DominantFrequency sees to.
// The result is not scaled.
void Fft(std::vector<std::complex<double>>& data) {
  const std::size_t n = data.size();
  // j is i with its bits reversed: for n = 8, i = 1, 2, 3 give j = 4, 2, 6. Testing i < j swaps
  // each pair once.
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
  // 44100 samples give 262144 bins, 0.17 Hz apart at 44100 Hz.
  std::size_t size = 1;
  while (size < 4 * samples.size()) size <<= 1;
  std::vector<std::complex<double>> data(size);
  // Without this a constant offset would leak into the lowest bins and could win the peak.
  double mean = 0;
  for (double sample : samples) mean += sample;
  mean /= static_cast<double>(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    double window =
        0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(samples.size() - 1));
    data[i] = (samples[i] - mean) * window;
  }
  Fft(data);
  // Bin 0 is left out and the search ends below size / 2, so both neighbours of the peak exist.
  std::size_t peak = 1;
  for (std::size_t i = 1; i < size / 2; ++i)
    if (std::abs(data[i]) > std::abs(data[peak])) peak = i;
  double left = std::log(std::abs(data[peak - 1]) + 1e-12);
  double middle = std::log(std::abs(data[peak]) + 1e-12);
  double right = std::log(std::abs(data[peak + 1]) + 1e-12);
  // Vertex of the parabola through the three points: 1, 3, 2 give 0.5 * -1 / -3 = 0.17 of a bin to
  // the right.
  double offset = 0.5 * (left - right) / (left - 2 * middle + right);
  return (static_cast<double>(peak) + offset) * rate / static_cast<double>(size);
}

std::vector<double> FirstChannel(const std::vector<BYTE>& data, WORD channels, WORD bits) {
  std::vector<double> samples;
  // Bytes in one frame; a cut-off frame at the end is dropped.
  const std::size_t frame = std::size_t{channels} * bits / 8;
  for (std::size_t at = 0; at + frame <= data.size(); at += frame) {
    if (bits == 8) {
      samples.push_back(static_cast<double>(data[at]) - 128.0);
    } else {
      // Low byte first: 0x00, 0x80 becomes -32768.
      auto value = static_cast<std::int16_t>(data[at] | (data[at + 1] << 8));
      samples.push_back(value);
    }
  }
  return samples;
}
