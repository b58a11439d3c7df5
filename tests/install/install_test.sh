#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a temporary prefix and checks that a desktop would
# find both programs: the executables, valid menu entries, and their icons;
# and that the converter runs from there.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

fail=0
check() { if ! eval "$1"; then echo "FAILED: $2"; fail=1; fi; }
for program in recorder converter; do
  check "[ -x '$prefix/bin/$program' ]" "bin/$program installed"
  entry=$prefix/share/applications/$program.desktop
  check "desktop-file-validate '$entry'" "$program.desktop is valid"
  check "grep -q '^Name\\[zh_CN\\]=' '$entry'" "$program.desktop has a Chinese name"
  check "grep -q '^Name=' '$entry'" "$program.desktop has an English name"
  icon=$(sed -n 's/^Icon=//p' "$entry")
  for dir in scalable/apps 48x48/apps 128x128/apps; do
    check "ls '$prefix/share/icons/hicolor/$dir/$icon'.* >/dev/null 2>&1" "icon $icon in hicolor/$dir"
  done
done
# The converter finds its private libcom.so beside itself in any prefix.
# (grep reads to the end: under pipefail, a grep -q that stopped at the match
# would fail ldd with SIGPIPE.)
check "ldd '$prefix/bin/converter' | grep -F 'libcom.so => $prefix/' >/dev/null" \
  "installed converter loads the installed libcom.so"
check "env -u DISPLAY QT_QPA_PLATFORM=xcb '$prefix/bin/converter' --version >/dev/null" "installed converter runs"
[ $fail -eq 0 ] && echo "install: all checks passed"
exit $fail
