#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# shard_parallel_test.sh CONVERTER
# One library converted by GNU parallel over three "hosts" sharing its file
# system, each converting one shard (--shard K/3): every file is converted
# exactly once, and a shard run again with --existing skip converts
# nothing. The hosts are this machine: parallel reaches them through a
# stand-in for ssh that runs the command here and notes the host's name.
set -euo pipefail
converter=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/data HOME=$work/home LANG=C.UTF-8
unset LANGUAGE LC_ALL LC_MESSAGES
mkdir -p "$work/music/album" "$work/music/live/2024" "$work/music/other" "$work/out" "$HOME"

# Ten files; two pairs share a name in different folders.
for file in album/01.flac album/02.flac album/03.flac live/2024/01.flac live/2024/intro.wav other/01.flac \
  other/intro.wav top.ogg side.flac end.wav; do
  ffmpeg -loglevel error -f lavfi -i "sine=frequency=440:duration=0.3" -ac 2 -ar 44100 "$work/music/$file"
done
sources=$(find "$work/music" -type f | sort)

cat >"$work/local-ssh" <<SSH
#!/bin/sh
# ssh HOST -- COMMAND, run here. sshd gives every session the user's login
# shell in SHELL, which parallel's remote worker runs the command with.
export SHELL=/bin/sh
echo "\$1" >>"$work/hosts"
shift
[ "\$1" = "--" ] && shift
exec /bin/sh -c "\$*"
SSH
chmod +x "$work/local-ssh"

run_shards() {  # shards...
  parallel --will-cite --ssh "$work/local-ssh" --sshlogin 1/alpha,1/beta,1/gamma --tag \
    "$converter" --shard {}/3 --keep-tree --existing skip -o "$work/out" "$work/music" ::: "$@"
}

fail=0
check() { if ! eval "$1"; then echo "FAILED: $2"; fail=1; fi; }

run_shards 0 1 2 >"$work/first" 2>&1 || { cat "$work/first"; echo "FAILED: a shard failed"; exit 1; }
# "0	[1/4] OK  SOURCE -> TARGET"
converted=$(sed -n 's/^[0-2]\t\[[0-9]*\/[0-9]*\] OK  \(.*\) -> .*/\1/p' "$work/first" | sort)
check "[ \"\$converted\" = \"\$sources\" ]" "the three shards converted every file once: $(cat "$work/first")"
check "[ \$(find '$work/out' -type f | wc -l) -eq 10 ]" "ten targets"
check "[ \$(sort -u '$work/hosts' | wc -l) -eq 3 ]" "three hosts ran a shard: $(sort -u "$work/hosts" | tr '\n' ' ')"
for shard in 0 1 2; do
  check "grep -q '^$shard	All done!' '$work/first'" "shard $shard ended with its summary"
done

# A shard run again after a failure: what it made stays.
run_shards 1 >"$work/again" 2>&1 || { cat "$work/again"; echo "FAILED: the shard run again failed"; exit 1; }
check "! grep -q '\] OK ' '$work/again'" "the shard run again converted nothing: $(cat "$work/again")"
check "grep -q '\] Skipped ' '$work/again'" "the shard run again kept its targets"

[ $fail -eq 0 ] && echo "shards over three hosts: all checks passed"
exit $fail
