#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# bench/run cli-batch: the converter's command line over the 32 one-minute
# WAV files of batch-parallel (44100 Hz, stereo, 16 bits), to MP3 128 kbit/s
# 44100 Hz stereo in RIFF/WAVE on its own number of workers (the number of
# cores), against `xargs -P$(nproc)` running the same ffmpeg command once per
# file. Each side runs three times, alternating, as whole processes timed
# from outside; the figures are ratios of the medians: wall time, and the
# converter's peak memory against the sum of the ffmpeg processes' peaks in
# an xargs run.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/side-by-side.sh
source bench/lib/batch-tracks.sh
batch_setup cli-batch
program=$BENCH_BUILD_DIR/converter/converter
[ -x "$program" ] || { echo "cli-batch: $program was not built" >&2; exit 1; }
work=$WORK
files=32
make_tracks "$work/src" $files 60
# The command line needs no display.
unset QT_QPA_PLATFORM DISPLAY WAYLAND_DISPLAY

# -q: nothing is printed when every file converted, and any failure ends
# the run with status 1, which measure reports.
cli() {
  rm -rf "$work/cli" && mkdir "$work/cli"
  measure "$work/cli.kib" "$program" -q -o "$work/cli" "$work/src"
}
peer() { xargs_ffmpeg "$work/src" "$work/xargs" "$work/xargs.kib"; }
side_by_side cli peer
expect_mp3s cli-batch "$work/cli" $files track$files.mp3
expect_mp3s cli-batch "$work/xargs" $files track$files.wav.mp3

cli_s=$(median "${OUR_SECONDS[@]}")
xargs_s=$(median "${PEER_SECONDS[@]}")
cli_mem=$(median_of_lines "$work/cli.kib")
xargs_mem=$(median_of_lines "$work/xargs.kib")
echo "$files files of 60 s on $(nproc) cores (medians of 3 runs)"
echo "  converter -o DIR SOURCE:  ${cli_s} s, peak ${cli_mem} KB"
echo "  xargs -P$(nproc) ffmpeg:        ${xargs_s} s, ffmpeg peaks summed ${xargs_mem} KB"
awk -v c="$cli_mem" -v x="$xargs_mem" 'BEGIN {
  printf "cli-batch peak memory: %.2f of the ffmpeg processes'"'"' sum (target <= 0.5)\n", c / x }'
awk -v c="$cli_s" -v x="$xargs_s" 'BEGIN { printf "cli-batch: %.2f (target <= 1.1)\n", c / x }'
