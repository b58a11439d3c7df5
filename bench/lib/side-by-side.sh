# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the benchmarks that time the product against a peer, side by
# side in one run. Every run is a whole process (or a shell loop of them),
# timed from outside by the wall clock around it, the same way on both sides.
# Under `set -e` a run that fails ends the benchmark before any figure is
# printed.

# side_by_side OURS PEER [ROUNDS]: calls the shell functions OURS and PEER
# ROUNDS times (three unless given), alternating; their seconds go to
# OUR_SECONDS and PEER_SECONDS.
side_by_side() {
  OUR_SECONDS=() PEER_SECONDS=()
  local round t0 t1 t2
  for round in $(seq "${3:-3}"); do
    t0=$EPOCHREALTIME
    "$1"
    t1=$EPOCHREALTIME
    "$2"
    t2=$EPOCHREALTIME
    OUR_SECONDS+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f", b - a }')")
    PEER_SECONDS+=("$(awk -v a="$t1" -v b="$t2" 'BEGIN { printf "%.6f", b - a }')")
  done
}

# measure FILE COMMAND...: runs COMMAND under /usr/bin/time and appends its
# peak resident set in KiB to FILE; fails, saying so, when COMMAND fails.
measure() {
  local file=$1 status=0
  shift
  /usr/bin/time -f "%M" -o "$file.run" "$@" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "$(basename "$1") failed with status $status" >&2
    return 1
  fi
  tail -n 1 "$file.run" >>"$file"
}

# median NUMBER...: the middle value.
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# median_of_lines FILE: the median of the figures in FILE, one a line (the
# KIB-FILE of xargs_ffmpeg, or that of a side measured with measure).
median_of_lines() {
  local figures
  mapfile -t figures <"$1"
  median "${figures[@]}"
}

# expect_mp3s BENCH FOLDER COUNT SAMPLE: FOLDER holds COUNT files and its file
# SAMPLE holds MP3, so the work was really done; else says so and fails.
expect_mp3s() {
  local bench=$1 folder=$2 count=$3 sample=$4 written codec
  written=$(find "$folder" -type f | wc -l)
  [ "$written" -eq "$count" ] || { echo "$bench: $folder holds $written of $count files" >&2; return 1; }
  codec=$(ffprobe -v error -select_streams a:0 -show_entries stream=codec_name -of default=nw=1:nk=1 "$folder/$sample")
  [ "$codec" = mp3 ] || { echo "$bench: $folder/$sample holds no MP3" >&2; return 1; }
}
