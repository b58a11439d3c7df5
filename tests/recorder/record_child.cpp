// SPDX-License-Identifier: GPL-3.0-or-later
// A recording that runs until it is killed: the child of the test that kills
// a recorder in the middle of a take. Records the default source of the
// sound server of its environment, 44100 Hz stereo 16 bits, through
// WaveRecord into the recovery folder of its environment, says "recording"
// on standard output once it has started, and then waits to be killed.
// Exits 1 when the recording does not start.
#include "capture/WaveRecord.h"

#include <unistd.h>

#include <cstdio>

int main() {
  WaveRecord record;
  if (!record.SetFormat(2, 44100, 16) || !record.StartRecording()) return 1;
  std::puts("recording");
  std::fflush(stdout);
  for (;;) ::pause();
}
