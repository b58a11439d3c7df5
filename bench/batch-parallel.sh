#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# bench/run batch-parallel: 32 one-minute WAV files (44100 Hz, stereo, 16
# bits) converted to MP3 128 kbit/s 44100 Hz stereo in RIFF/WAVE by the
# converter window's batch on the real engine with its own number of
# workers (the number of cores), against `xargs -P$(nproc)` running the
# ffmpeg command once per file, and against a sequential loop of the same
# command, in the same run. Each side runs three times, alternating, as
# whole processes timed from outside; the figures are ratios of the median
# wall times. Peak memory: the batch process's against the sum of the ffmpeg
# processes' peaks in an xargs run (medians). Then one batch for each of
# 1, 2, 4, 8 and all cores' workers.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/side-by-side.sh
source bench/lib/batch-tracks.sh
batch_setup batch-parallel
driver=$DRIVER work=$WORK
cores=$(nproc)
files=32
make_tracks "$work/src" $files 60

# batch_with N FOLDER: the window's batch on N workers (0: its own number).
batch_with() {
  local workers=$1 folder=$2 rows ok
  rm -rf "$folder" && mkdir "$folder"
  if [ "$workers" -gt 0 ]; then
    "$driver" -j "$workers" "$work/src" "$folder" >"$work/out"
  else
    measure "$work/batch.kib" "$driver" "$work/src" "$folder" >"$work/out"
  fi
  read -r _ rows _ ok <"$work/out"
  [ "$rows" -eq $files ] && [ "$ok" -eq $files ] || { echo "batch-parallel: $ok of $rows rows converted" >&2; return 1; }
}
batch() { batch_with 0 "$work/batch"; }
xargs_run() { xargs_ffmpeg "$work/src" "$work/xargs" "$work/xargs.kib"; }
sequential() { ffmpeg_loop "$work/src" "$work/loop"; }

# Three rounds, the three sides alternating within each.
batch_s=() xargs_s=() loop_s=()
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.6f", b - a }'; }
for round in 1 2 3; do
  t0=$EPOCHREALTIME; batch
  t1=$EPOCHREALTIME; xargs_run
  t2=$EPOCHREALTIME; sequential
  t3=$EPOCHREALTIME
  batch_s+=("$(seconds "$t0" "$t1")") xargs_s+=("$(seconds "$t1" "$t2")") loop_s+=("$(seconds "$t2" "$t3")")
done
expect_mp3s batch-parallel "$work/batch" $files track$files.mp3
expect_mp3s batch-parallel "$work/xargs" $files track$files.wav.mp3
expect_mp3s batch-parallel "$work/loop" $files track$files.mp3

batch_med=$(median "${batch_s[@]}")
xargs_med=$(median "${xargs_s[@]}")
loop_med=$(median "${loop_s[@]}")
batch_mem=$(median_of_lines "$work/batch.kib")
xargs_mem=$(median_of_lines "$work/xargs.kib")

echo "$files files of 60 s on $cores cores (medians of 3 runs)"
echo "  window batch, $cores workers: ${batch_med} s, peak ${batch_mem} KB"
echo "  xargs -P$cores ffmpeg:         ${xargs_med} s, ffmpeg peaks summed ${xargs_mem} KB"
echo "  sequential ffmpeg loop:     ${loop_med} s"

echo "workers  wall s  speed-up over the loop"
for workers in 1 2 4 8 "$cores"; do
  t0=$EPOCHREALTIME
  batch_with "$workers" "$work/table"
  t1=$EPOCHREALTIME
  expect_mp3s batch-parallel "$work/table" $files track$files.mp3
  awk -v n="$workers" -v s="$(seconds "$t0" "$t1")" -v l="$loop_med" 'BEGIN { printf "%7d  %6.2f  %5.2f\n", n, s, l / s }'
done

wanted=$((cores < files ? cores : files))
awk -v b="$batch_med" -v l="$loop_med" -v w="$wanted" 'BEGIN {
  printf "batch-parallel speed-up over the sequential loop: %.2f (target >= %.1f)\n", l / b, 0.8 * w }'
awk -v b="$batch_mem" -v x="$xargs_mem" 'BEGIN {
  printf "batch-parallel peak memory: %.2f of the ffmpeg processes'"'"' sum (target <= 0.5)\n", b / x }'
awk -v b="$batch_med" -v x="$xargs_med" 'BEGIN { printf "batch-parallel: %.2f (target <= 1.1)\n", b / x }'
