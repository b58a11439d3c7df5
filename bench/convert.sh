#!/usr/bin/env bash
# bench/run convert: one 60 s 44.1 kHz stereo WAV (tones and noise) to MP3
# 128 kbit/s 44.1 kHz stereo in RIFF/WAVE through the layer's graph, timed as
# a whole process against the ffmpeg command doing the same with the same
# LAME settings (its defaults, CBR 128k), in the same run. Each side runs
# five times, alternating; the medians are compared.
set -euo pipefail

tool=$BENCH_BUILD_DIR/bench/bench_convert_tool
[ -x "$tool" ] || { echo "convert: $tool was not built" >&2; exit 1; }
work=$(mktemp -d /tmp/bench-convert.XXXXXX)
trap 'rm -rf "$work"' EXIT

ffmpeg -nostdin -y -loglevel error \
  -f lavfi -i "aevalsrc=0.25*sin(2*PI*440*t)+0.15*sin(2*PI*1250*t)|0.2*sin(2*PI*660*t)+0.1*sin(2*PI*3150*t):s=44100:d=60" \
  -f lavfi -i "anoisesrc=d=60:c=pink:r=44100:a=0.08" \
  -filter_complex "[1]asplit[n1][n2];[n1][n2]amerge=inputs=2[noise];[0][noise]amix=inputs=2:normalize=0" \
  -c:a pcm_s16le "$work/in.wav"

# Prints "seconds kilobytes" of one run of the command.
measure() {
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null
  cat "$work/time"
}

ours=() theirs=()
for _ in 1 2 3 4 5; do
  ours+=("$(measure "$tool" "$work/in.wav" "$work/ours.wav" 44100 2 128)")
  theirs+=("$(measure ffmpeg -nostdin -y -loglevel error -i "$work/in.wav" -c:a libmp3lame -b:a 128k "$work/theirs.wav")")
done

probe() { ffprobe -v error -select_streams a:0 -show_entries stream="$2" -of default=nw=1:nk=1 "$1"; }
[ "$(probe "$work/ours.wav" codec_name)" = mp3 ] && [ "$(probe "$work/ours.wav" sample_rate)" = 44100 ] &&
  [ "$(probe "$work/ours.wav" channels)" = 2 ] || { echo "convert: the output is not MP3 44.1 kHz stereo" >&2; exit 1; }

median() { sort -g | sed -n 3p; }
our_time=$(printf '%s\n' "${ours[@]}" | cut -d' ' -f1 | median)
our_mem=$(printf '%s\n' "${ours[@]}" | cut -d' ' -f2 | median)
their_time=$(printf '%s\n' "${theirs[@]}" | cut -d' ' -f1 | median)
their_mem=$(printf '%s\n' "${theirs[@]}" | cut -d' ' -f2 | median)
echo "graph:  ${our_time} s, ${our_mem} KB peak ($(stat -c %s "$work/ours.wav") bytes out)"
echo "ffmpeg: ${their_time} s, ${their_mem} KB peak ($(stat -c %s "$work/theirs.wav") bytes out)"
awk -v ot="$our_time" -v tt="$their_time" -v om="$our_mem" -v tm="$their_mem" 'BEGIN {
  printf "convert: wall-time ratio %.2f, peak-memory ratio %.2f (target <= 1.0 and <= 0.5)\n", ot / tt, om / tm }'
