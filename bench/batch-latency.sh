#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# bench/run batch-latency: four 10-minute WAV files (44100 Hz, stereo, 16
# bits) converted by the converter window's batch on the real engine with
# its own number of workers, while a 10 ms timer on the window's thread
# measures how late it fires: the worst lateness is the longest the window's
# event loop went without turning. Three runs; the worst of them counts.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/side-by-side.sh
source bench/lib/batch-tracks.sh
batch_setup batch-latency
driver=$DRIVER work=$WORK
make_tracks "$work/src" 4 600

worst=0
for round in 1 2 3; do
  rm -rf "$work/out" && mkdir "$work/out"
  t0=$EPOCHREALTIME
  "$driver" --latency "$work/src" "$work/out" >"$work/report"
  t1=$EPOCHREALTIME
  read -r _ rows _ ok <"$work/report"
  [ "$rows" -eq 4 ] && [ "$ok" -eq 4 ] || { echo "batch-latency: $ok of $rows rows converted" >&2; exit 1; }
  expect_mp3s batch-latency "$work/out" 4 track4.mp3
  late=$(awk '$1 == "latency" { print $2 }' "$work/report")
  awk -v r="$round" -v s="$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')" -v l="$late" \
    'BEGIN { printf "run %d: %.1f s, worst lateness of the 10 ms timer %d ms\n", r, s, l }'
  [ "$late" -gt "$worst" ] && worst=$late
done
echo "batch-latency: $worst (target <= 50)"
