#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What the converter writes (MP3 inside RIFF/WAVE) plays in the players
# people use, under either extension: each decodes the whole tone and hears
# it. VLC refuses to run as root, so it runs as nobody then.
set -euo pipefail
converter=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 0755 "$work"
mkdir -p "$work/source" "$work/out" "$work/home" "$work/decoded"
chmod 0777 "$work/decoded"

ffmpeg -loglevel error -f lavfi -i "sine=frequency=440:duration=3" -ac 2 -ar 44100 "$work/source/tone.flac"
for extension in .mp3 .wav; do
  HOME=$work/home XDG_DATA_HOME= "$converter" -q -o "$work/out" -e "$extension" "$work/source" >/dev/null
done
chmod -R a+rX "$work/out"

as_user() { if [ "$(id -u)" -eq 0 ]; then setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; else "$@"; fi; }
decode() {  # player, target, decoded file
  case $1 in
    ffmpeg) ffmpeg -loglevel error -y -i "$2" "$3" ;;
    mpv) mpv --no-config --really-quiet --no-video --ao=pcm --ao-pcm-file="$3" "$2" ;;
    vlc) as_user env HOME="$work/decoded" cvlc -q --play-and-exit --no-video "$2" \
           --sout "#transcode{acodec=s16l}:std{access=file,mux=wav,dst=$3}" ;;
  esac
}

fail=0
for target in "$work/out/tone.mp3" "$work/out/tone.wav"; do
  check() { if ! eval "$1"; then echo "FAILED: $2 (${target##*/})"; fail=1; fi; }
  check "[ \"\$(ffprobe -v error -show_entries format=format_name:stream=codec_name -of csv=p=0 '$target' | sort | tr '\n' ' ')\" = 'mp3 wav ' ]" \
    "the target is MP3 inside RIFF/WAVE"
  for player in ffmpeg mpv vlc; do
    decoded=$work/decoded/$player-${target##*/}.pcm.wav
    rm -f "$decoded"
    timeout 60 bash -c "$(declare -f decode as_user); work='$work'; decode $player '$target' '$decoded'" >/dev/null 2>&1 || true
    seconds=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$decoded" 2>/dev/null || echo 0)
    check "awk 'BEGIN { exit !($seconds > 2.9 && $seconds < 3.2) }'" "$player decodes 3 s of it, not $seconds"
    rms=$(sox "$decoded" -n stat 2>&1 | awk '/RMS +amplitude/ { print $3 }')
    check "awk 'BEGIN { exit !(${rms:-0} > 0.03) }'" "$player hears the tone, RMS ${rms:-none}"
  done
done
[ $fail -eq 0 ] && echo "players: all checks passed"
exit $fail
