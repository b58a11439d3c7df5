#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# bench/run replaygain: a 32-file album (one folder of one-minute 44.1 kHz
# stereo WAV files, tones and a little noise) converted to MP3 V2 by the
# command line with --replaygain album, against the same batch without
# ReplayGain, both on the machine's every core. Each side runs seven times,
# alternating, as a whole process timed from outside; the album's run must
# have written one album gain into every target, the one FFmpeg's ebur128
# filter measures, and the other none. The figure is the ratio of the
# median wall times: what measuring every file in its own conversion and
# then writing the album's gain into each costs.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/side-by-side.sh
source bench/lib/batch-tracks.sh
batch_setup replaygain
program=$BENCH_BUILD_DIR/converter/converter
[ -x "$program" ] || { echo "replaygain: $program was not built" >&2; exit 1; }
work=$WORK
files=32
make_tracks "$work/src" $files 60
unset QT_QPA_PLATFORM DISPLAY WAYLAND_DISPLAY

album() {
  rm -rf "$work/album" && mkdir "$work/album"
  measure "$work/album.kib" "$program" -q -c mp3 --replaygain album -o "$work/album" "$work/src"
}
plain() {
  rm -rf "$work/plain" && mkdir "$work/plain"
  measure "$work/plain.kib" "$program" -q -c mp3 -o "$work/plain" "$work/src"
}
# Seven rounds: a batch of a few seconds on every core feels every other
# load of the machine.
side_by_side album plain 7

# The tags as ffprobe reads them, one "key=value" a line, keys in lower case.
tags() { ffprobe -v error -show_entries format_tags -of default=nw=1 "$1" | sed 's/^TAG://' | awk -F= '{ $1 = tolower($1) } 1' OFS==; }
gains=$(for file in "$work/album"/*.mp3; do tags "$file" | grep '^replaygain_album_gain=' || echo none; done | sort -u)
written=$(find "$work/album" -name '*.mp3' | wc -l)
[ "$written" -eq $files ] || { echo "replaygain: the album's run wrote $written of $files files" >&2; exit 1; }
[ "$(printf '%s\n' "$gains" | wc -l)" -eq 1 ] && [ "$gains" != none ] ||
  { echo "replaygain: the album's targets do not share one album gain: $gains" >&2; exit 1; }
# The gains are those of FFmpeg's ebur128 filter, to 0.1 dB: the album's for
# the sources played one after the other, and the first and last tracks'.
loudness() {
  local graph="" inputs=() i=0 file
  for file in "$@"; do
    inputs+=(-i "$file")
    graph+="[$i:a]"
    i=$((i + 1))
  done
  ffmpeg -nostdin -v error "${inputs[@]}" -filter_complex \
    "${graph}concat=n=$i:v=0:a=1,ebur128=metadata=1,ametadata=mode=print:key=lavfi.r128.I:file=$work/r128.log" \
    -f null -
  sed -n 's/^lavfi\.r128\.I=//p' "$work/r128.log" | tail -1
}
agrees() { # WHAT TAG-TEXT LOUDNESS
  awk -v t="${2#*=}" -v l="$3" 'BEGIN { d = (t + 0) - (-18 - l); exit !(d <= 0.1 && d >= -0.1) }' ||
    { echo "replaygain: $1 is $2, but FFmpeg's ebur128 measures $3 LUFS" >&2; exit 1; }
}
agrees "the album gain" "$gains" "$(loudness "$work/src"/*.wav)"
for track in track01 track$files; do
  agrees "$track's gain" "$(tags "$work/album/$track.mp3" | grep '^replaygain_track_gain=')" \
    "$(loudness "$work/src/$track.wav")"
done
expect_mp3s replaygain "$work/plain" $files track$files.mp3
if tags "$work/plain/track01.mp3" | grep -q '^replaygain_'; then
  echo "replaygain: the run without it wrote ReplayGain" >&2
  exit 1
fi

album_s=$(median "${OUR_SECONDS[@]}")
plain_s=$(median "${PEER_SECONDS[@]}")
album_kib=$(median_of_lines "$work/album.kib")
plain_kib=$(median_of_lines "$work/plain.kib")
echo "$files files of 60 s, one folder, to MP3 V2 on $(nproc) cores (medians of 7 runs)"
echo "  --replaygain album:  ${album_s} s, peak ${album_kib} KB, ${gains}"
echo "  without:             ${plain_s} s, peak ${plain_kib} KB"
awk -v a="$album_s" -v p="$plain_s" 'BEGIN { printf "replaygain: %.2f (target <= 1.15)\n", a / p }'
