# bench/run convert-batch: 32 WAV files of 10 s converted one after another
# with AudioConvert::Convert (preparation step included each time), against a
# shell loop of the ffmpeg command over the same files, in the same run.
# Wall-time ratio, median of three alternating rounds; target <= 1.1.
set -euo pipefail

program=$BENCH_BUILD_DIR/bench/bench_convert_batch
[ -x "$program" ] || { echo "convert-batch: $program was not built" >&2; exit 1; }

work=$(mktemp -d /tmp/convert-batch.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in"
for i in $(seq 1 32); do
  # Tones and noise, not silence, so the encoder has real work.
  f=$((220 + 20 * i))
  ffmpeg -nostdin -y -loglevel error -f lavfi \
    -i "aevalsrc=0.4*sin(2*PI*$f*t)+0.1*(random(0)-0.5)|0.3*sin(2*PI*($f+110)*t)+0.1*(random(1)-0.5):s=44100:d=10" \
    -c:a pcm_s16le "$work/in/track$(printf %02d "$i").wav"
done

run_engine() {
  rm -rf "$work/engine" && mkdir "$work/engine"
  "$program" "$work/in" "$work/engine" "128 kBit/s, 44100 Hz, 立体声"
}
run_ffmpeg() {
  rm -rf "$work/ffmpeg" && mkdir "$work/ffmpeg"
  for file in "$work"/in/*.wav; do
    ffmpeg -y -loglevel error -i "$file" -c:a libmp3lame -b:a 128k "$work/ffmpeg/$(basename "$file")"
  done
}

: >"$work/times"
for round in 1 2 3; do
  t0=$EPOCHREALTIME; run_engine; t1=$EPOCHREALTIME; run_ffmpeg; t2=$EPOCHREALTIME
  echo "$t0 $t1 $t2" >>"$work/times"
done
[ "$(ls "$work/engine" | wc -l)" -eq 32 ] || { echo "convert-batch: the engine wrote $(ls "$work/engine" | wc -l) of 32 files" >&2; exit 1; }

python3 - "$work/times" <<'PY'
import statistics, sys
rounds = [tuple(map(float, line.split())) for line in open(sys.argv[1])]
rounds = [(t1 - t0, t2 - t1) for t0, t1, t2 in rounds]
engine = statistics.median(r[0] for r in rounds)
peer = statistics.median(r[1] for r in rounds)
print(f"engine: {engine:.2f} s, ffmpeg loop: {peer:.2f} s for 32 files of 10 s")
print(f"convert-batch: {engine / peer:.2f} (target <= 1.1)")
PY
