#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# ./run in a copy of the tree whose install-deps and cmake only note that
# they were called and whose "programs" print what they were started with:
# the arguments after the program's name reach it as they were given, in the
# folder ./run was called from, its standard output holds only what the
# program printed, its exit status is ./run's, and the build goes to a
# folder of its own, not ./test's build/.
set -euo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

tree=$work/tree
mkdir -p "$tree/scripts" "$work/bin" "$work/caller"
cp "$source/run" "$tree/run"
printf '#!/bin/sh\necho install-deps "$@" >>"%s/calls"\n' "$work" >"$tree/scripts/install-deps"
# cmake --build DIR --target PROGRAM makes DIR/PROGRAM/PROGRAM, which prints
# its folder and each argument on a line, and exits with $PROGRAM_STATUS.
cat >"$work/bin/cmake" <<EOF
#!/bin/sh
echo cmake "\$@" >>"$work/calls"
[ -z "\${CMAKE_FAILS:-}" ] || { echo "CMake Error: as asked"; exit 1; }
if [ "\$1" = --build ]; then
  mkdir -p "\$2/\$4"
  printf '#!/bin/sh\necho "in \$PWD"\nfor a in "\$@"; do echo "[\$a]"; done\nexit \${PROGRAM_STATUS:-0}\n' >"\$2/\$4/\$4"
  chmod +x "\$2/\$4/\$4"
fi
EOF
chmod +x "$tree/scripts/install-deps" "$work/bin/cmake"

fail=0
check() { if ! eval "$1"; then echo "FAILED: $2"; fail=1; fi; }
# run ARGS...: ./run from the caller's folder; its stdout, stderr and status
# land in $out, $err and $status.
run() {
  : >"$work/calls"
  set +e
  (cd "$work/caller" && PATH=$work/bin:$PATH "$tree/run" "$@" >"$work/out" 2>"$work/err")
  status=$?
  set -e
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}
lines() { printf '%s\n' "$@"; }

# program, then its arguments: what the program must print
run converter --help
expected=$(lines "in $work/caller" '[--help]')
check '[ "$out" = "$expected" ]' "--help reaches the converter: $out"
check "[ $status -eq 0 ]" "the converter's status 0 is ./run's"
check 'grep -qx "run: starting converter" <<<"$err"' "./run's steps go to stderr: $err"

run converter -o 'out dir' '' --existing skip "$HOME/Music"
expected=$(lines "in $work/caller" '[-o]' '[out dir]' '[]' '[--existing]' '[skip]' "[$HOME/Music]")
check '[ "$out" = "$expected" ]' "the arguments arrive one by one, spaces and empty ones too: $out"

run recorder --record x.wav
expected=$(lines "in $work/caller" '[--record]' '[x.wav]')
check '[ "$out" = "$expected" ]' "the recorder gets its arguments: $out"
check "grep -qxF 'cmake --build $tree/build-run --target recorder -j $(nproc)' '$work/calls'" \
  "only the program asked for is built, in build-run/"
check "grep -qF 'cmake -S $tree -B $tree/build-run -DCMAKE_BUILD_TYPE=Release' '$work/calls'" \
  "build-run/ is configured for Release"
check "! grep -q '$tree/build[ /]' '$work/calls' && [ ! -e '$tree/build' ]" "./test's build/ is left alone"
check "grep -qxF 'install-deps --runtime --build' '$work/calls'" "what running needs is installed first"

PROGRAM_STATUS=3 run converter -o out
check "[ $status -eq 3 ]" "the program's status is ./run's: $status"

for refused in '' player --converter; do
  run $refused
  check '[ $status -eq 2 ] && [ -z "$out" ] && grep -q "^usage: " <<<"$err"' "'$refused' is refused with the usage"
  check "[ ! -s '$work/calls' ]" "'$refused' builds nothing"
done
run --help
check '[ $status -eq 0 ] && grep -q "^usage: " <<<"$out"' "--help prints the usage"

CMAKE_FAILS=1 run converter --help
check '[ $status -eq 1 ] && [ -z "$out" ]' "a failing step stops ./run before the program: $out"
check 'grep -q "CMake Error: as asked" <<<"$err"' "a failing step shows the end of the log: $err"

[ $fail -eq 0 ] && echo "run: all checks passed"
exit $fail
