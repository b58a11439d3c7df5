// SPDX-License-Identifier: GPL-3.0-or-later
// 20 s of 44.1 kHz stereo 16-bit capture from the null sink's monitor
// through the wave-input layer (two 4096-byte buffers, each kept as a chunk
// and put back from the callback, as the capture engine does), side by side
// with parecord --latency-msec=20 recording the same source while a tone
// plays into the sink. Compares the CPU time of this process with
// parecord's, and the audio captured with the wall time; both captures must
// hold the tone, and parecord must have ended cleanly, for the figures to
// count.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BenchFolder.h"
#include "TonePeer.h"
#include "platform/winmm/wavein.h"

namespace {

constexpr DWORD kRate = 44100;
constexpr WORD kBlockAlign = 4;
constexpr DWORD kBufferSize = 4096;
constexpr auto kDuration = std::chrono::seconds(20);

struct Recording {
  std::mutex mutex;
  std::vector<std::unique_ptr<std::vector<char>>> chunks;
  std::uint64_t bytes = 0;
  bool stopping = false;
};

void OnBuffer(HWAVEIN device, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR) {
  if (message != WIM_DATA) return;
  auto* recording = reinterpret_cast<Recording*>(instance);
  auto* header = reinterpret_cast<WAVEHDR*>(param1);
  std::lock_guard lock(recording->mutex);
  if (header->dwBytesRecorded > 0) {
    recording->chunks.push_back(
        std::make_unique<std::vector<char>>(header->lpData, header->lpData + header->dwBytesRecorded));
    recording->bytes += header->dwBytesRecorded;
  }
  if (recording->stopping) return;
  waveInUnprepareHeader(device, header, sizeof(WAVEHDR));
  header->dwFlags = 0;
  waveInPrepareHeader(device, header, sizeof(WAVEHDR));
  waveInAddBuffer(device, header, sizeof(WAVEHDR));
}

double CpuSeconds(const rusage& usage) {
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::vector<char> Joined(const Recording& recording) {
  std::vector<char> pcm;
  for (const auto& chunk : recording.chunks) pcm.insert(pcm.end(), chunk->begin(), chunk->end());
  return pcm;
}

}  // namespace

int main() {
  // Both sides record the monitor: the layer's device 0 is the default source.
  if (std::system("pactl set-default-source virt.monitor") != 0) {
    std::printf("wavein-cpu: no sound server with the null sink virt\n");
    return 1;
  }
  const std::filesystem::path folder = FreshBenchFolder("wavein-cpu");
  TonePeer peer(folder, 30);
  if (!peer.StartProblem().empty()) {
    std::printf("wavein-cpu: %s\n", peer.StartProblem().c_str());
    return 1;
  }

  WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, kRate, kRate * kBlockAlign, kBlockAlign, 16, 0};
  Recording recording;
  HWAVEIN device = nullptr;
  if (waveInOpen(&device, 0, &format, reinterpret_cast<DWORD_PTR>(&OnBuffer), reinterpret_cast<DWORD_PTR>(&recording),
                 CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
    std::printf("wavein-cpu: no wave-input device\n");
    return 1;
  }
  std::vector<WAVEHDR> headers(2);
  std::vector<std::vector<char>> blocks(2, std::vector<char>(kBufferSize));
  for (std::size_t i = 0; i < headers.size(); ++i) {
    headers[i].lpData = blocks[i].data();
    headers[i].dwBufferLength = kBufferSize;
    waveInPrepareHeader(device, &headers[i], sizeof(WAVEHDR));
    waveInAddBuffer(device, &headers[i], sizeof(WAVEHDR));
  }

  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  auto began = std::chrono::steady_clock::now();
  waveInStart(device);
  std::this_thread::sleep_until(began + kDuration);
  {
    std::lock_guard lock(recording.mutex);
    recording.stopping = true;
  }
  waveInReset(device);
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  for (WAVEHDR& header : headers) waveInUnprepareHeader(device, &header, sizeof(WAVEHDR));
  waveInClose(device);

  peer.Stop();
  const double theirs = peer.CpuSeconds();
  double ours = CpuSeconds(after) - CpuSeconds(before);
  double captured = static_cast<double>(recording.bytes) / format.nAvgBytesPerSec;
  std::printf("layer: %.3f s CPU, %.3f s of audio in %.3f s; parecord: %.3f s CPU (its run includes start-up)\n", ours,
              captured, wall, theirs);
  // The captured share is a figure of its own: half the run shows that the
  // layer captured at all.
  if (const std::string refusal = peer.Refusal(theirs, wall, "the layer's capture", Joined(recording), wall / 2);
      !refusal.empty()) {
    std::printf("wavein-cpu: %s; no figure\n", refusal.c_str());
    return 1;
  }
  std::filesystem::remove_all(folder);
  std::printf("wavein-cpu: CPU ratio %.2f, audio captured %.2f %% (target ratio <= 1.5, captured >= 99 %%)\n",
              ours / theirs, 100.0 * captured / wall);
  return 0;
}
