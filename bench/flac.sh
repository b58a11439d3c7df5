#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# bench/run flac: one 10-minute 44.1 kHz stereo 16-bit WAV (tones and pink
# noise) to FLAC at level 5 by the command line (converter -c flac, whose
# default is level 5), against the reference `flac` tool at the same level
# (flac -5). Each side runs three times, alternating, as a whole process
# timed from outside; both targets must decode to the source's samples. The
# figure is the ratio of the median wall times; the peak memory and the
# sizes are printed beside it.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/side-by-side.sh
source bench/lib/music.sh

program=$BENCH_BUILD_DIR/converter/converter
[ -x "$program" ] || { echo "flac: $program was not built" >&2; exit 1; }
command -v flac >/dev/null || { echo "flac: the flac tool is missing (scripts/install-deps --test)" >&2; exit 1; }
work=$(mktemp -d -t bench-flac.XXXXXX)
trap 'rm -rf "$work"' EXIT
unset QT_QPA_PLATFORM DISPLAY WAYLAND_DISPLAY

seconds=600
make_music "$work/in.wav" $seconds

ours() {
  rm -rf "$work/ours" && mkdir "$work/ours"
  measure "$work/ours.kib" "$program" -q -j 1 -c flac -V 5 -o "$work/ours" "$work/in.wav"
}
theirs() { measure "$work/theirs.kib" flac -5 -s -f -o "$work/theirs.flac" "$work/in.wav"; }
side_by_side ours theirs

# Lossless on both sides: the decoded samples are the source's.
samples() { ffmpeg -nostdin -v error -i "$1" -f s16le -ac 2 -ar 44100 - | md5sum | cut -d' ' -f1; }
wanted=$(samples "$work/in.wav")
for target in "$work/ours/in.flac" "$work/theirs.flac"; do
  [ "$(samples "$target")" = "$wanted" ] || { echo "flac: $target does not decode to the source" >&2; exit 1; }
done

our_s=$(median "${OUR_SECONDS[@]}")
their_s=$(median "${PEER_SECONDS[@]}")
our_kib=$(median_of_lines "$work/ours.kib")
their_kib=$(median_of_lines "$work/theirs.kib")
echo "one ${seconds} s 44.1 kHz stereo WAV to FLAC level 5 (medians of 3 runs)"
echo "  converter -c flac:  ${our_s} s, peak ${our_kib} KB, $(stat -c %s "$work/ours/in.flac") bytes"
echo "  flac -5:            ${their_s} s, peak ${their_kib} KB, $(stat -c %s "$work/theirs.flac") bytes"
awk -v o="$our_s" -v t="$their_s" 'BEGIN { printf "flac: %.2f (target <= 1.0)\n", o / t }'
