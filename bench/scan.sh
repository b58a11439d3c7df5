#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# bench/run scan: the converter's source scan of 100,000 small files in 1,000
# folders (30 % media) into the job list, against `find DIR -type f` on the
# same tree, both with a warm cache. Each side runs three times, alternating,
# as a whole process timed from outside. Figures: the ratio of the median
# times and the scan's median peak memory; besides, the longest the
# window's event loop went without turning while it scanned.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/side-by-side.sh

driver=$BENCH_BUILD_DIR/bench/converter_scan_window
[ -x "$driver" ] || { echo "scan: $driver was not built" >&2; exit 1; }
work=$(mktemp -d -t converter-scan-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
python3 bench/make_tree.py "$work/tree" 1000 100
export QT_QPA_PLATFORM=offscreen

scan() {
  measure "$work/scan.kib" "$driver" "$work/tree" >"$work/out"
  local rows
  read -r _ rows <"$work/out"
  [ "$rows" -eq 30000 ] || { echo "scan: listed $rows rows, expected 30000" >&2; return 1; }
  awk '$1 == "latency" { print $2 }' "$work/out" >>"$work/late"
}
peer() {
  measure "$work/find.kib" find "$work/tree" -type f >"$work/found"
  local found
  found=$(wc -l <"$work/found")
  [ "$found" -eq 100000 ] || { echo "scan: find listed $found files, expected 100000" >&2; return 1; }
}
# Warm the cache for both.
peer
scan
: >"$work/scan.kib"
: >"$work/late"
side_by_side scan peer

scan_s=$(median "${OUR_SECONDS[@]}")
find_s=$(median "${PEER_SECONDS[@]}")
mapfile -t scan_kib <"$work/scan.kib"
peak_kib=$(median "${scan_kib[@]}")
echo "find: ${find_s} s, scan: ${scan_s} s for 30000 rows"
echo "worst lateness of the window's 10 ms timer while it scanned: $(sort -n "$work/late" | tail -1) ms"
awk -v s="$scan_s" -v f="$find_s" -v k="$peak_kib" 'BEGIN {
  printf "scan: ratio %.1f, peak %.0f MiB (target ratio <= 20, peak <= 300 MiB)\n", s / f, k / 1024 }'
