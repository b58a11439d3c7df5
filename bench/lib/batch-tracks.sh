# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the benchmarks of the converter window's batch: its driver,
# a private folder, and the WAV files they convert.

# batch_setup BENCH: checks the driver (DRIVER), makes the work folder
# (WORK, removed at exit) with src/ and the private data folder in it.
batch_setup() {
  DRIVER=$BENCH_BUILD_DIR/bench/converter_batch_window
  [ -x "$DRIVER" ] || { echo "$1: $DRIVER was not built (conversion engine missing?)" >&2; exit 1; }
  WORK=$(mktemp -d -t "$1-bench.XXXXXX")
  trap 'rm -rf "$WORK"' EXIT
  mkdir -p "$WORK/src" "$WORK/data"
  export XDG_DATA_HOME=$WORK/data QT_QPA_PLATFORM=offscreen
}

# make_tracks FOLDER COUNT SECONDS: COUNT WAV files (44100 Hz, stereo, 16
# bits) of a tone each and a little noise, so the encoder has real work;
# trackNN.wav, numbered from 01.
make_tracks() {
  local folder=$1 count=$2 seconds=$3 i
  for i in $(seq -w 1 "$count"); do
    ffmpeg -nostdin -v error -f lavfi -i "sine=frequency=$((200 + 10#$i * 20)):duration=$seconds" \
      -f lavfi -i "anoisesrc=duration=$seconds:amplitude=0.05" -filter_complex amix=inputs=2 \
      -ac 2 -ar 44100 -c:a pcm_s16le "$folder/track$i.wav"
  done
}

# ffmpeg_one SOURCE TARGET: the peer's command for one file, to the batch's
# format: MP3 128 kbit/s 44100 Hz stereo in RIFF/WAVE.
ffmpeg_one() {
  ffmpeg -nostdin -v error -y -i "$1" -c:a libmp3lame -b:a 128k -ar 44100 -ac 2 -f wav "$2"
}

# ffmpeg_loop SOURCE-FOLDER TARGET-FOLDER: ffmpeg_one for each WAV file, one
# after another, into a fresh TARGET-FOLDER; trackNN.wav becomes trackNN.mp3.
ffmpeg_loop() {
  local file
  rm -rf "$2" && mkdir "$2"
  for file in "$1"/*.wav; do
    ffmpeg_one "$file" "$2/$(basename "$file" .wav).mp3"
  done
}

# xargs_ffmpeg SOURCE-FOLDER TARGET-FOLDER KIB-FILE: ffmpeg_one's command once
# per WAV file, $(nproc) at a time, into a fresh TARGET-FOLDER (trackNN.wav
# becomes trackNN.wav.mp3); spelt out, since xargs runs programs, not shell
# functions; each under /usr/bin/time, whose peaks summed (KiB) are appended
# to KIB-FILE. Fails, saying so, unless every ffmpeg ran.
xargs_ffmpeg() {
  local source=$1 target=$2 kib=$3 count
  count=$(find "$source" -maxdepth 1 -name '*.wav' | wc -l)
  rm -rf "$target" "$target.rss" && mkdir "$target"
  (cd "$source" && printf '%s\0' *.wav |
    xargs -0 -I{} -P "$(nproc)" /usr/bin/time -a -f "%M" -o "$target.rss" \
      ffmpeg -nostdin -v error -y -i {} -c:a libmp3lame -b:a 128k -ar 44100 -ac 2 -f wav "$target/{}.mp3")
  [ "$(wc -l <"$target.rss")" -eq "$count" ] || { echo "xargs: not every ffmpeg ran" >&2; return 1; }
  awk '{ sum += $1 } END { print sum }' "$target.rss" >>"$kib"
}
