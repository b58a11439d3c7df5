// 20 s of 44.1 kHz stereo 16-bit capture from the null sink's monitor
// through the wave-input layer (two 4096-byte buffers, each kept as a chunk
// and put back from the callback, as the capture engine does), side by side
// with parecord --latency-msec=20 recording the same source. Compares the
// CPU time of this process with parecord's, and the audio captured with the
// wall time.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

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

pid_t Spawn(const char* shellCommand) {
  pid_t child = fork();
  if (child == 0) {
    // A group of its own, so that a pipeline ends as a whole.
    setpgid(0, 0);
    execl("/bin/sh", "sh", "-c", shellCommand, static_cast<char*>(nullptr));
    _exit(127);
  }
  return child;
}

}  // namespace

int main() {
  // Both sides record the monitor: the layer's device 0 is the default source.
  if (std::system("pactl set-default-source virt.monitor") != 0) {
    std::printf("wavein-cpu: no sound server with the null sink virt\n");
    return 1;
  }
  // The tone keeps the null sink rendering at 20 ms; it runs in processes
  // of its own, so neither side's figure includes it.
  pid_t tone = Spawn(
      "exec sox -q -n -t raw -r 44100 -e signed -b 16 -c 2 - synth 60 sine 440 | "
      "exec pacat --playback --raw --latency-msec=20 --device=virt --format=s16le --rate=44100 --channels=2");
  std::this_thread::sleep_for(std::chrono::seconds(3));
  pid_t peer = Spawn(
      "exec parecord --raw --latency-msec=20 --device=virt.monitor --format=s16le --rate=44100 --channels=2 "
      ">/dev/null");

  WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, kRate, kRate * kBlockAlign, kBlockAlign, 16, 0};
  Recording recording;
  HWAVEIN device = nullptr;
  if (waveInOpen(&device, 0, &format, reinterpret_cast<DWORD_PTR>(&OnBuffer),
                 reinterpret_cast<DWORD_PTR>(&recording), CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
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

  kill(peer, SIGINT);
  rusage peerUsage{};
  int status = 0;
  wait4(peer, &status, 0, &peerUsage);
  kill(-tone, SIGTERM);
  waitpid(tone, &status, 0);

  double ours = CpuSeconds(after) - CpuSeconds(before);
  double theirs = CpuSeconds(peerUsage);
  double captured = static_cast<double>(recording.bytes) / format.nAvgBytesPerSec;
  std::printf("layer: %.3f s CPU, %.3f s of audio in %.3f s; parecord: %.3f s CPU (its run includes start-up)\n",
              ours, captured, wall, theirs);
  std::printf("wavein-cpu: CPU ratio %.2f, audio captured %.2f %% (target ratio <= 1.5, captured >= 99 %%)\n",
              theirs > 0 ? ours / theirs : 0.0, 100.0 * captured / wall);
  return 0;
}
