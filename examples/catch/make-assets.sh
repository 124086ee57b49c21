#!/usr/bin/env bash
# Makes the catch game's assets with Debian's tools (ImageMagick, sox, lame,
# iconv). The generated files are committed beside this script; run it again
# only to change them.
set -euo pipefail
cd "$(dirname "$0")"
mkdir -p dt

# The basket: a PNG with an alpha channel (transparent around a rounded box).
convert -size 48x16 xc:none -fill '#f0c040' -draw 'roundrectangle 0,0 47,15 6,6' \
  -fill '#a07010' -draw 'rectangle 4,4 43,7' PNG32:dt/G0.png
# The star: a PNG without alpha; its black background is drawn transparent.
convert -size 16x16 xc:black -fill '#80e0ff' \
  -draw 'polygon 8,0 10,6 16,6 11,10 13,16 8,12 3,16 5,10 0,6 6,6' \
  -alpha off -define png:color-type=2 PNG24:dt/G1.png

# Sound effects: a short high chirp for a catch, a low buzz for a miss.
sox -n -r 22050 -c 1 dt/S0.ogg synth 0.12 sine 880:1760 fade 0 0.12 0.04 vol 0.6
sox -n -r 22050 -c 1 dt/S1.ogg synth 0.25 square 110 fade 0 0.25 0.1 vol 0.4

# Background music: a little loop of four notes, as MP3.
tmp=$(mktemp -d)
for n in C4 E4 G4 E4; do sox -n -r 22050 -c 1 "$tmp/$n.wav" synth 0.3 triangle "$n" fade 0 0.3 0.05 vol 0.3; done
sox "$tmp/C4.wav" "$tmp/E4.wav" "$tmp/G4.wav" "$tmp/E4.wav" "$tmp/loop.wav"
lame --quiet -b 64 "$tmp/loop.wav" dt/M0.mp3
rm -rf "$tmp"

# The text table, in Shift-JIS with CR LF line ends; '$' marks a placeholder.
printf '%s\r\n' \
  'Score: $    High: $    Misses: $/5' \
  'Catch the stars!  Left/Right arrows move, Esc ends.' \
  'ゲームオーバー  GAME OVER' \
  'Your score: $\nPress Return to play again, Esc to quit.' \
  'New high score: $!' \
  'キャッチ・ザ・スター  CATCH THE STARS' \
  'Press Return to start.' \
  | iconv -f UTF-8 -t SHIFT_JIS > dt/t0.dat
