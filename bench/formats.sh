#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# bench/run formats: one 10-minute 44.1 kHz stereo WAV (tones and pink
# noise) converted to each file type but riff-mp3 at its default setting by
# the command line (converter -c TYPE), against the ffmpeg command with the
# same encoder and settings: mp3 LAME V2 with an ID3v2.3 tag, opus libopus
# 128 kbit/s at 48 kHz, aac FFmpeg's AAC 192 kbit/s in MP4, flac level 5,
# vorbis libvorbis q5. Per type both run three times, alternating, as whole
# processes timed from outside; the table gives the medians of the wall
# time and of the peak memory, and their ratios. The last line is the worst
# wall-time ratio, and whether every type's peak memory is within ffmpeg's.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/side-by-side.sh
source bench/lib/music.sh

program=$BENCH_BUILD_DIR/converter/converter
[ -x "$program" ] || { echo "formats: $program was not built" >&2; exit 1; }
work=$(mktemp -d -t bench-formats.XXXXXX)
trap 'rm -rf "$work"' EXIT
# The command line needs no display.
unset QT_QPA_PLATFORM DISPLAY WAYLAND_DISPLAY

seconds=600
make_music "$work/in.wav" $seconds

# peer_arguments TYPE: the ffmpeg command's encoder and settings for TYPE.
peer_arguments() {
  case $1 in
    mp3) echo "-c:a libmp3lame -q:a 2 -id3v2_version 3" ;;
    opus) echo "-c:a libopus -b:a 128k" ;;
    aac) echo "-c:a aac -b:a 192k" ;;
    flac) echo "-c:a flac -compression_level 5" ;;
    vorbis) echo "-c:a libvorbis -q:a 5" ;;
  esac
}
extension_of() {
  case $1 in
    mp3) echo mp3 ;; opus) echo opus ;; aac) echo m4a ;; flac) echo flac ;; vorbis) echo ogg ;;
  esac
}

probe() { ffprobe -v error -select_streams a:0 -show_entries "$2" -of default=nw=1:nk=1 "$1"; }
# The target holds the type's codec and the whole 10 minutes.
check_target() {
  local file=$1 codec=$2 duration
  [ "$(probe "$file" stream=codec_name)" = "$codec" ] || { echo "formats: $file holds no $codec" >&2; return 1; }
  duration=$(ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 "$file")
  awk -v d="$duration" -v s="$seconds" 'BEGIN { exit !(d > s - 1 && d < s + 1) }' ||
    { echo "formats: $file lasts $duration s, not $seconds" >&2; return 1; }
}

rows=()
worst=0
memory_ok=yes
for type in mp3 opus aac flac vorbis; do
  extension=$(extension_of "$type")
  rm -f "$work/ours.kib" "$work/theirs.kib"
  ours() {
    rm -rf "$work/ours" && mkdir "$work/ours"
    measure "$work/ours.kib" "$program" -q -j 1 -c "$type" -o "$work/ours" "$work/in.wav"
  }
  # shellcheck disable=SC2046 # the arguments are words
  theirs() {
    rm -f "$work/theirs.$extension"
    measure "$work/theirs.kib" ffmpeg -nostdin -y -loglevel error -i "$work/in.wav" $(peer_arguments "$type") \
      "$work/theirs.$extension"
  }
  side_by_side ours theirs
  # Each type's codec is named as the type.
  check_target "$work/ours/in.$extension" "$type"
  check_target "$work/theirs.$extension" "$type"
  our_s=$(median "${OUR_SECONDS[@]}")
  their_s=$(median "${PEER_SECONDS[@]}")
  our_kib=$(median_of_lines "$work/ours.kib")
  their_kib=$(median_of_lines "$work/theirs.kib")
  wall=$(awk -v o="$our_s" -v t="$their_s" 'BEGIN { printf "%.2f", o / t }')
  memory=$(awk -v o="$our_kib" -v t="$their_kib" 'BEGIN { printf "%.2f", o / t }')
  worst=$(awk -v w="$worst" -v r="$wall" 'BEGIN { print (r > w ? r : w) }')
  awk -v m="$memory" 'BEGIN { exit !(m > 1.0) }' && memory_ok=no
  rows+=("$(printf '%-7s %9.2f %9.2f %6s %9d %9d %6s' "$type" "$our_s" "$their_s" "$wall" "$our_kib" "$their_kib" "$memory")")
done

echo "one ${seconds} s 44.1 kHz stereo WAV, each type at its default setting (medians of 3 runs)"
printf '%-7s %9s %9s %6s %9s %9s %6s\n' type "ours s" "ffmpeg s" wall "ours KB" "ffmpeg KB" memory
printf '%s\n' "${rows[@]}"
if [ "$memory_ok" = yes ]; then
  memory_line="peak memory <= 1.0 x ffmpeg on every type"
else
  memory_line="peak memory above ffmpeg's on some type"
fi
echo "formats: $worst (target <= 1.0), $memory_line"
