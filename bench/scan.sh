#!/usr/bin/env bash
# The converter's source scan of 100,000 small files in 1,000 folders (30 %
# media) into the job list, against `find DIR -type f` on the same tree, both
# with a warm cache. Figures: the time ratio (best of three each) and the
# scan's peak memory.
set -euo pipefail
cd "$(dirname "$0")/.."

work=$(mktemp -d /tmp/converter-scan-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
python3 bench/make_tree.py "$work/tree" 1000 100

driver=$BENCH_BUILD_DIR/bench/converter_scan_window
export QT_QPA_PLATFORM=offscreen

find "$work/tree" -type f >/dev/null
"$driver" "$work/tree" >/dev/null
: >"$work/times"
for round in 1 2 3; do
  start=$(date +%s%N)
  find "$work/tree" -type f >/dev/null
  end=$(date +%s%N)
  /usr/bin/time -f "%M" -o "$work/rss" "$driver" "$work/tree" >"$work/out"
  read -r _ rows _ scan_s <"$work/out"
  echo "$(( end - start )) $scan_s $rows $(cat "$work/rss")" >>"$work/times"
done

python3 - "$work/times" <<'PY'
import sys
rounds = [line.split() for line in open(sys.argv[1])]
find_s = min(int(r[0]) for r in rounds) / 1e9
scan_s = min(float(r[1]) for r in rounds)
rows = {int(r[2]) for r in rounds}
peak_mib = max(int(r[3]) for r in rounds) / 1024
if rows != {30000}:
    sys.exit(f"scan: listed {sorted(rows)} rows, expected 30000")
print(f"find: {find_s:.3f} s, scan: {scan_s:.3f} s for 30000 rows")
print(f"scan: ratio {scan_s / find_s:.1f}, peak {peak_mib:.0f} MiB (target ratio <= 20, peak <= 300 MiB)")
PY
