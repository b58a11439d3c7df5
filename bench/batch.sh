#!/usr/bin/env bash
# 32 one-minute WAV files (44100 Hz, stereo, 16 bits) converted to MP3
# 128 kbit/s 44100 Hz stereo in RIFF/WAVE by the converter window's batch
# (real engine, scripted clicks), against a sequential ffmpeg loop writing
# the same format to the same container, in the same run. Figure: the wall
# time ratio, batch / ffmpeg.
set -euo pipefail
cd "$(dirname "$0")/.."

driver=$BENCH_BUILD_DIR/bench/converter_batch_window
[ -x "$driver" ] || { echo "batch: $driver was not built (conversion engine missing?)" >&2; exit 1; }
work=$(mktemp -d /tmp/converter-batch-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src" "$work/ffmpeg" "$work/batch" "$work/data"
export XDG_DATA_HOME=$work/data QT_QPA_PLATFORM=offscreen

for i in $(seq -w 1 32); do
  ffmpeg -v error -f lavfi -i "sine=frequency=$((200 + 10#$i * 20)):duration=60" \
    -f lavfi -i "anoisesrc=duration=60:amplitude=0.05" -filter_complex amix=inputs=2 \
    -ac 2 -ar 44100 -c:a pcm_s16le "$work/src/track$i.wav"
done

start=$(date +%s%N)
for file in "$work"/src/*.wav; do
  name=$(basename "$file" .wav)
  ffmpeg -v error -y -i "$file" -c:a libmp3lame -b:a 128k -ar 44100 -ac 2 -f wav "$work/ffmpeg/$name.mp3"
done
end=$(date +%s%N)
ffmpeg_ns=$(( end - start ))

"$driver" "$work/src" "$work/batch" >"$work/out"
read -r _ rows _ ok _ batch_s <"$work/out"
[ "$rows" -eq 32 ] && [ "$ok" -eq 32 ] || { echo "batch: $ok of $rows rows converted" >&2; exit 1; }

python3 - "$ffmpeg_ns" "$batch_s" <<'PY'
import sys
ffmpeg_s = int(sys.argv[1]) / 1e9
batch_s = float(sys.argv[2])
print(f"ffmpeg loop: {ffmpeg_s:.2f} s, window batch: {batch_s:.2f} s for 32 files of 60 s")
print(f"batch: ratio {batch_s / ffmpeg_s:.2f} (target <= 1.1)")
PY
