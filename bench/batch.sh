#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# bench/run batch: 32 one-minute WAV files (44100 Hz, stereo, 16 bits)
# converted to MP3 128 kbit/s 44100 Hz stereo in RIFF/WAVE by the converter
# window's batch (real engine, its own number of workers, scripted clicks),
# against a sequential ffmpeg loop writing the same format to the same
# container, in the same run. Each side runs three times, alternating, as
# whole processes timed from outside; the figure is the ratio of the median
# wall times, batch / ffmpeg.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/side-by-side.sh
source bench/lib/batch-tracks.sh
batch_setup batch
driver=$DRIVER work=$WORK
make_tracks "$work/src" 32 60

batch() {
  rm -rf "$work/batch" && mkdir "$work/batch"
  "$driver" "$work/src" "$work/batch" >"$work/out"
  local rows ok
  read -r _ rows _ ok <"$work/out"
  [ "$rows" -eq 32 ] && [ "$ok" -eq 32 ] || { echo "batch: $ok of $rows rows converted" >&2; return 1; }
}
peer() { ffmpeg_loop "$work/src" "$work/ffmpeg"; }
side_by_side batch peer

for side in batch ffmpeg; do
  expect_mp3s batch "$work/$side" 32 track32.mp3
done

batch_s=$(median "${OUR_SECONDS[@]}")
ffmpeg_s=$(median "${PEER_SECONDS[@]}")
echo "ffmpeg loop: ${ffmpeg_s} s, window batch: ${batch_s} s for 32 files of 60 s"
awk -v b="$batch_s" -v f="$ffmpeg_s" 'BEGIN { printf "batch: ratio %.2f (target <= 1.1)\n", b / f }'
