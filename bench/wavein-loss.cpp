// SPDX-License-Identifier: GPL-3.0-or-later
// One hour of 44.1 kHz stereo 16-bit audio from the scripted device at full
// speed, through the wave-input functions the way the capture engine uses
// them (two 4096-byte buffers put back from the callback), stopped and
// started again every three seconds of audio from another thread. The
// device's frame-counter signal shows every frame lost or repeated.
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "platform/winmm/WaveInBackendFactory.h"
#include "platform/winmm/sim/SimWaveInBackend.h"

namespace {

constexpr DWORD kRate = 44100;
constexpr WORD kBlockAlign = 4;
constexpr std::uint64_t kTotalFrames = 3600ull * kRate;
constexpr std::uint64_t kStopEveryFrames = 3ull * kRate;
constexpr DWORD kBufferSize = 4096;

// The callback writes these counts while audio runs, and main reads them only after the device is
// reset and closed, so they have no lock.
struct Tally {
  std::int64_t expected = 0;  // next frame number
  std::uint64_t received = 0;
  std::uint64_t lost = 0;
  std::uint64_t repeated = 0;
};

void OnBuffer(HWAVEIN device, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR) {
  // WIM_OPEN and WIM_CLOSE reach the same callback, and their param1 is no header.
  if (message != WIM_DATA) return;
  auto* tally = reinterpret_cast<Tally*>(instance);
  auto* header = reinterpret_cast<WAVEHDR*>(param1);
  const BYTE* data = reinterpret_cast<const BYTE*>(header->lpData);
  // Goes by dwBytesRecorded, not the buffer's length, so a buffer handed back partly filled or
  // empty adds just its whole frames.
  for (DWORD at = 0; at + kBlockAlign <= header->dwBytesRecorded; at += kBlockAlign) {
    std::int64_t number = SimWaveInFrameNumber(data + at, kBlockAlign);
    // With 1000 expected, frame 1003 adds 3 to lost and moves expected to 1004; a later 1002
    // counts as repeated and leaves expected at 1004.
    if (number < tally->expected) {
      ++tally->repeated;
    } else {
      tally->lost += static_cast<std::uint64_t>(number - tally->expected);
      tally->expected = number + 1;
    }
    ++tally->received;
  }
  // Once the hour is in, finished buffers are no longer queued again.
  if (tally->received >= kTotalFrames) return;
  waveInUnprepareHeader(device, header, sizeof(WAVEHDR));
  // waveInPrepareHeader wants the flags zero, and the finished buffer still carries WHDR_DONE.
  header->dwFlags = 0;
  waveInPrepareHeader(device, header, sizeof(WAVEHDR));
  waveInAddBuffer(device, header, sizeof(WAVEHDR));
}

std::uint64_t PositionFrames(HWAVEIN device) {
  MMTIME time{};
  time.wType = TIME_BYTES;
  waveInGetPosition(device, &time, sizeof(MMTIME));
  return time.u.cb / kBlockAlign;
}

}  // namespace

int main() {
  auto sim = std::make_shared<SimWaveInBackend>(1, SimClock::FullSpeed);
  ScopedWaveInBackend installed(sim);
  WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, kRate, kRate * kBlockAlign, kBlockAlign, 16, 0};
  Tally tally;
  HWAVEIN device = nullptr;
  if (waveInOpen(&device, 0, &format, reinterpret_cast<DWORD_PTR>(&OnBuffer), reinterpret_cast<DWORD_PTR>(&tally),
                 CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
    std::printf("wavein-loss: the scripted device did not open\n");
    return 1;
  }
  std::vector<std::unique_ptr<std::vector<char>>> blocks;
  // Sized once: the device keeps the headers' addresses, so this vector must not grow after they
  // are queued.
  std::vector<WAVEHDR> headers(2);
  for (WAVEHDR& header : headers) {
    blocks.push_back(std::make_unique<std::vector<char>>(kBufferSize));
    header.lpData = blocks.back()->data();
    header.dwBufferLength = kBufferSize;
    waveInPrepareHeader(device, &header, sizeof(WAVEHDR));
    // Both buffers are queued before the start, so one can fill while the callback counts the
    // other.
    waveInAddBuffer(device, &header, sizeof(WAVEHDR));
  }

  auto began = std::chrono::steady_clock::now();
  unsigned stops = 0;
  waveInStart(device);
  // The position wraps at 4 GiB; an hour of this format stays below it.
  for (std::uint64_t mark = kStopEveryFrames; PositionFrames(device) < kTotalFrames;) {
    // Stopping does not zero the position, so the marks are totals from the start: 132,300, then
    // 264,600 and so on. A turn that finds several marks passed handles one and looks again
    // without sleeping.
    if (PositionFrames(device) >= mark) {
      waveInStop(device);
      waveInStart(device);
      ++stops;
      mark += kStopEveryFrames;
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  // Hands back the buffers still queued; until then their headers cannot be unprepared and the
  // device refuses to close.
  waveInReset(device);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  for (WAVEHDR& header : headers) waveInUnprepareHeader(device, &header, sizeof(WAVEHDR));
  waveInClose(device);

  std::uint64_t lost = tally.lost + sim->DroppedFrames();
  std::printf("%.1f s of audio in %.2f s, %u stops, %llu frames received\n",
              static_cast<double>(tally.received) / kRate, seconds, stops,
              static_cast<unsigned long long>(tally.received));
  std::printf("wavein-loss: %llu frames lost, %llu frames repeated (target 0 and 0)\n",
              static_cast<unsigned long long>(lost), static_cast<unsigned long long>(tally.repeated));
  return 0;
}
