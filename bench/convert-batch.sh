#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# bench/run convert-batch: 32 WAV files of 10 s converted one after another
# with AudioConvert::Convert (preparation step included each time), against a
# shell loop of the ffmpeg command over the same files, in the same run.
# Each side runs three times, alternating, timed from outside; the figure is
# the ratio of the median wall times; target <= 1.1.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/side-by-side.sh

program=$BENCH_BUILD_DIR/bench/bench_convert_batch
[ -x "$program" ] || { echo "convert-batch: $program was not built" >&2; exit 1; }

work=$(mktemp -d -t convert-batch.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in"
for i in $(seq 1 32); do
  # Tones and noise, not silence, so the encoder has real work.
  f=$((220 + 20 * i))
  ffmpeg -nostdin -y -loglevel error -f lavfi \
    -i "aevalsrc=0.4*sin(2*PI*$f*t)+0.1*(random(0)-0.5)|0.3*sin(2*PI*($f+110)*t)+0.1*(random(1)-0.5):s=44100:d=10" \
    -c:a pcm_s16le "$work/in/track$(printf %02d "$i").wav"
done

engine() {
  rm -rf "$work/engine" && mkdir "$work/engine"
  "$program" "$work/in" "$work/engine" "128 kBit/s, 44100 Hz, 立体声" ||
    { echo "convert-batch: the engine failed" >&2; return 1; }
}
peer() {
  rm -rf "$work/ffmpeg" && mkdir "$work/ffmpeg"
  for file in "$work"/in/*.wav; do
    ffmpeg -nostdin -y -loglevel error -i "$file" -c:a libmp3lame -b:a 128k "$work/ffmpeg/$(basename "$file")"
  done
}
side_by_side engine peer

for side in engine ffmpeg; do
  expect_mp3s convert-batch "$work/$side" 32 track32.wav
done

engine_s=$(median "${OUR_SECONDS[@]}")
peer_s=$(median "${PEER_SECONDS[@]}")
echo "engine: ${engine_s} s, ffmpeg loop: ${peer_s} s for 32 files of 10 s"
awk -v e="$engine_s" -v p="$peer_s" 'BEGIN { printf "convert-batch: %.2f (target <= 1.1)\n", e / p }'
