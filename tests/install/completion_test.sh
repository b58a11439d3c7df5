#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# completion_test.sh PROGRAM COMPLETION
# The bash completion of PROGRAM offers exactly the options its --help
# prints, so that an option added later cannot be left out; and, for the
# converter, the values its options take.
set -euo pipefail
program=$1
completion=$2
name=$(basename "$program")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The converter keeps its filter module in a data folder that only its
# owner may write, which a /tmp home is not.
export XDG_DATA_HOME=$work/data

fail=0
check() { if ! eval "$1"; then echo "FAILED: $2"; fail=1; fi; }

# shellcheck source=/dev/null
source "$completion"
function=$(complete -p "$name" | sed -n 's/.* -F \([^ ]*\) .*/\1/p')
[ -n "$function" ] || { echo "FAILED: $completion sets no completion function for $name"; exit 1; }

# The words of a command line, the last one being completed: what the
# completion offers, one a line, sorted.
offered() {
  COMP_WORDS=("$program" "$@")
  COMP_CWORD=$#
  COMP_LINE="$program $*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  "$function" 2>/dev/null || true
  [ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\n' "${COMPREPLY[@]}" | sort
}

# The options of the help's option lines ("  -o, --output DIR   text"):
# what comes before the text, which starts after two spaces.
"$program" --help | sed -n 's/^ \+\(-.*\)$/\1/p' | sed 's/  .*//' | grep -oE -- '--?[A-Za-z0-9][A-Za-z0-9-]*' |
  sort -u >"$work/help"
check "[ -s '$work/help' ]" "$name --help lists options"
offered - >"$work/offered"
check "diff -u '$work/help' '$work/offered'" "the completion of '$name -' offers the options of $name --help"
offered -- | grep -vx -- '--' >"$work/long" || true
check "diff -u <(grep -- '^--' '$work/help') '$work/long'" "the completion of '$name --' offers its long options"

if [ "$name" = converter ]; then
  mkdir -p "$work/tree/folder" && touch "$work/tree/file.flac"
  # (words...) | expected, one a line
  check "[ \"\$(offered --existing '')\" = \$'overwrite\nrename\nskip' ]" "--existing offers its three modes"
  check "[ \"\$(offered --existing = s)\" = skip ]" "--existing=s offers skip"
  check "[ \"\$(offered --existing =)\" = \$'overwrite\nrename\nskip' ]" "--existing= offers its three modes"
  check "[ \"\$(offered -o '$work/tree/')\" = '$work/tree/folder' ]" "-o offers folders only"
  check "[ \"\$(offered --output = '$work/tree/f')\" = '$work/tree/folder' ]" "--output=DIR offers folders only"
  check "[ \"\$(offered '$work/tree/')\" = \$'$work/tree/file.flac\n$work/tree/folder' ]" \
    "a SOURCE offers files and folders"
  # A format is one word however many spaces it holds.
  prefix="128 kBit/s, 44100"
  offered --format "$prefix" | while IFS= read -r word; do eval "printf '%s\n' $word"; done >"$work/formats"
  "$program" -c riff-mp3 --list-formats | grep -F -- "$prefix" | sort >"$work/listed"
  check "[ -s '$work/listed' ] && diff -u '$work/listed' '$work/formats'" \
    "--format offers the formats --list-formats prints, each as one word"
  # After a type, its own settings.
  check "[ \"\$(offered -c '')\" = \$'aac\nflac\nmp3\nopus\nriff-mp3\nvorbis' ]" "-c offers the file types"
  check "[ \"\$(offered -c vorbis -f q1)\" = \$'q1\nq10' ]" "-f after -c vorbis offers vorbis' settings"
  check "[ \"\$(offered --codec=vorbis --format = q1)\" = \$'q1\nq10' ]" "--format= after --codec= too"
  check "[ \"\$(offered --replaygain '')\" = \$'album\noff\ntrack' ]" "--replaygain offers its three modes"
fi

[ $fail -eq 0 ] && echo "$name completion: all checks passed"
exit $fail
