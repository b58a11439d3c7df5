# SPDX-License-Identifier: GPL-3.0-or-later
# bench/run fuzz: runs every libFuzzer harness (or those named in
# FUZZ_TARGETS) for FUZZ_SECONDS (300) each, from its committed seed corpus,
# and counts what it found. One block of more than FUZZ_MALLOC_MB (512) or a
# process of more than FUZZ_RSS_MB (2048) is an out-of-memory finding, as
# are crashes, hangs (10 s an input) and leaks.
set -euo pipefail
seconds=${FUZZ_SECONDS:-300}
malloc_mb=${FUZZ_MALLOC_MB:-512}
rss_mb=${FUZZ_RSS_MB:-2048}
build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B $build -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSANITIZE=fuzzer -DBUILD_TESTING=OFF >/dev/null
cmake --build $build --target fuzzers -j "$(nproc)" >/dev/null

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:verify_asan_link_order=0
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
# The runs' folders are the build tree's: the convert harness keeps its
# WavDest module there, which it would refuse to do under /tmp.
mkdir -p "$build/runs"
crashes=0 hangs=0 leaks=0 ooms=0
for harness in $build/fuzz/fuzz_*; do
  name=${harness##*/fuzz_}
  [ -z "${FUZZ_TARGETS:-}" ] || [[ " $FUZZ_TARGETS " == *" $name "* ]] || continue
  work=$(mktemp -d "$PWD/$build/runs/$name.XXXXXX")
  mkdir -p "$work/corpus"
  cp -r "fuzz/corpus/$name/." "$work/corpus/" 2>/dev/null || true
  echo "fuzz: $name for ${seconds}s ($work)"
  # -fork keeps going after a finding, so one run counts every distinct fault.
  (cd "$work" && "$OLDPWD/$harness" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 \
      -ignore_ooms=1 -timeout=10 -malloc_limit_mb="$malloc_mb" -rss_limit_mb="$rss_mb" \
      -max_total_time="$seconds" corpus >"$work/log" 2>&1) || true
  if ! grep -q '^INFO: ' "$work/log"; then
    echo "fuzz: $name did not run:"; tail -5 "$work/log"; exit 1
  fi
  c=$(find "$work" -maxdepth 1 -name 'crash-*' | wc -l)
  t=$(find "$work" -maxdepth 1 -name 'timeout-*' | wc -l)
  l=$(find "$work" -maxdepth 1 -name 'leak-*' | wc -l)
  o=$(find "$work" -maxdepth 1 -name 'oom-*' | wc -l)
  echo "fuzz: $name: $(grep -o 'cov: [0-9]*' "$work/log" | tail -1), crashes $c, hangs $t, leaks $l, out-of-memory $o"
  crashes=$((crashes + c)) hangs=$((hangs + t)) leaks=$((leaks + l)) ooms=$((ooms + o))
done
echo "fuzz: $crashes crashes, $hangs hangs, $leaks leaks, $ooms out-of-memory (target 0, 0, 0, 0)"
