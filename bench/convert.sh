#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# bench/run convert: one 60 s 44.1 kHz stereo WAV (tones and noise) to MP3
# 128 kbit/s 44.1 kHz stereo in RIFF/WAVE through the product's conversion
# graph, against the ffmpeg command doing the same with the same LAME
# settings (its defaults, CBR 128k), in the same run. Each side runs three
# times, alternating, as a whole process; the medians of the wall time and
# of the peak memory are compared.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/side-by-side.sh
source bench/lib/music.sh

tool=$BENCH_BUILD_DIR/bench/bench_convert_tool
[ -x "$tool" ] || { echo "convert: $tool was not built" >&2; exit 1; }
work=$(mktemp -d -t bench-convert.XXXXXX)
trap 'rm -rf "$work"' EXIT

make_music "$work/in.wav" 60

graph() {
  rm -f "$work/ours.wav"
  measure "$work/ours.kib" "$tool" "$work/in.wav" "$work/ours.wav" 44100 2 128
}
peer() {
  rm -f "$work/theirs.wav"
  measure "$work/theirs.kib" ffmpeg -nostdin -y -loglevel error -i "$work/in.wav" -c:a libmp3lame -b:a 128k \
    "$work/theirs.wav"
}
side_by_side graph peer

probe() { ffprobe -v error -select_streams a:0 -show_entries stream="$2" -of default=nw=1:nk=1 "$1"; }
for out in ours theirs; do
  [ "$(probe "$work/$out.wav" codec_name)" = mp3 ] && [ "$(probe "$work/$out.wav" sample_rate)" = 44100 ] &&
    [ "$(probe "$work/$out.wav" channels)" = 2 ] ||
    { echo "convert: $out.wav is not MP3 44.1 kHz stereo" >&2; exit 1; }
done

our_time=$(median "${OUR_SECONDS[@]}")
their_time=$(median "${PEER_SECONDS[@]}")
our_mem=$(median_of_lines "$work/ours.kib")
their_mem=$(median_of_lines "$work/theirs.kib")
echo "graph:  ${our_time} s, ${our_mem} KB peak ($(stat -c %s "$work/ours.wav") bytes out)"
echo "ffmpeg: ${their_time} s, ${their_mem} KB peak ($(stat -c %s "$work/theirs.wav") bytes out)"
awk -v ot="$our_time" -v tt="$their_time" -v om="$our_mem" -v tm="$their_mem" 'BEGIN {
  printf "convert: wall-time ratio %.2f, peak-memory ratio %.2f (target <= 1.0 and <= 0.5)\n", ot / tt, om / tm }'
