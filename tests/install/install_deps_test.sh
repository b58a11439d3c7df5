#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/install-deps on a machine that has none of its packages, and on one
# that has them all: --dry-run lists the chosen sets and never goes to apt,
# and each set holds what its users need and nothing of the others.
set -euo pipefail
source=$1
stubs=$(mktemp -d)
trap 'rm -rf "$stubs"' EXIT

# apt-get and sudo only note that they were called.
for tool in apt-get sudo; do
  printf '#!/bin/sh\necho %s >>"%s/called"\n' "$tool" "$stubs" >"$stubs/$tool"
done
printf '#!/bin/sh\nexit 1\n' >"$stubs/dpkg-query"
chmod +x "$stubs"/*
deps() { PATH=$stubs:$PATH "$source/scripts/install-deps" "$@" 2>/dev/null; }

fail=0
check() { if ! eval "$1"; then echo "FAILED: $2"; fail=1; fi; }

runtime=$(deps --runtime --dry-run)
build=$(deps --build --dry-run)
tests=$(deps --test --dry-run)
run=$(deps --runtime --build --dry-run)
all=$(deps --dry-run)
has() { grep -qxE "$2" <<<"$1"; }

# set, package (a pattern), whether the set holds it
while read -r set package expected; do
  if has "${!set}" "$package"; then holds=yes; else holds=no; fi
  check "[ $holds = $expected ]" "$set holds $package: $expected"
done <<'TABLE'
runtime libqt6widgets6 yes
runtime qt6-qpa-plugins yes
runtime libpulse0 yes
runtime libavformat[0-9]+ yes
runtime qt6-translations-l10n yes
runtime cmake no
runtime libgtest-dev no
build cmake yes
build g\+\+ yes
build qt6-base-dev yes
build dpkg-dev yes
build qt6-l10n-tools yes
build qt6-tools-dev yes
build googletest no
build lintian no
tests libgtest-dev yes
tests pulseaudio yes
tests lintian yes
tests clang yes
tests libclang-rt-14-dev yes
tests libbenchmark-dev yes
tests time yes
run clang no
run googletest no
run libgtest-dev no
run libbenchmark-dev no
run lintian no
TABLE

union() { printf '%s\n' "$@" | sort -u; }
check "[ \"\$(union \"\$runtime\" \"\$build\")\" = \"\$run\" ]" "--runtime --build lists both sets"
check "[ \"\$(union \"\$runtime\" \"\$build\" \"\$tests\")\" = \"\$all\" ]" "no set lists all three"
check "[ ! -e '$stubs/called' ]" "--dry-run leaves apt alone"

printf '#!/bin/sh\nprintf installed\n' >"$stubs/dpkg-query"
check "[ -z \"\$(deps --dry-run)\" ]" "--dry-run lists nothing when all is installed"
check "deps && [ ! -e '$stubs/called' ]" "nothing to install leaves apt alone"
check "! deps --tests" "an unknown option is refused"

[ $fail -eq 0 ] && echo "install-deps: all checks passed"
exit $fail
