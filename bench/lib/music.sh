# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the benchmarks that convert one long file: the file.

# make_music FILE SECONDS: a 44.1 kHz stereo 16-bit WAV of SECONDS of four
# tones, two a channel, under pink noise, so that an encoder has real work.
make_music() {
  ffmpeg -nostdin -y -loglevel error \
    -f lavfi -i "aevalsrc=0.25*sin(2*PI*440*t)+0.15*sin(2*PI*1250*t)|0.2*sin(2*PI*660*t)+0.1*sin(2*PI*3150*t):s=44100:d=$2" \
    -f lavfi -i "anoisesrc=d=$2:c=pink:r=44100:a=0.08" \
    -filter_complex "[1]asplit[n1][n2];[n1][n2]amerge=inputs=2[noise];[0][noise]amix=inputs=2:normalize=0" \
    -c:a pcm_s16le "$1"
}
