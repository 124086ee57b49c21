#!/usr/bin/env bash
# Bold text stays legible in a real window: "MWmw" drawn with the text font
# (size 16, thickness 8) at (10,10) keeps the counters of its glyphs, so its
# ink fills well under two thirds of its bounding box and a row through the
# middle of 'm' crosses three stems. With no bold Japanese face installed
# (fontconfig shown only the regular face) the text is still drawn, in the
# regular face made bold.
# Usage: text_test.sh <path of qorvel> <source dir>
qorvel=$1
test_name=text_test
source "$(dirname "$0")/lib/common.sh"

: > "$work/debug.ini"
mkdir "$work/dt"
cat > "$work/text.txt" <<'PROGRAM'
GT10,10,"MWmw";GF;
F0; FW1; FC;
[a=1 a]
PROGRAM

# The ink of the 40 x 24 patch from (8,8) of a screenshot: one line of 0 and 1
# for each row.
patch() {
  convert "$1" -crop 40x24+8+8 +repage -colorspace gray -threshold 50% -negate -compress none pbm:- |
    tail -n +3 | tr -d ' \n' | fold -w 40
}

# shows_text <shot file>: runs the program in a fresh qorvel and screenshots
# its window once the program has flipped.
shows_text() {
  rm -f "$work/dt/file0.dat"
  start_qorvel text.txt
  [ "$(window_geometry "$window" | cut -d+ -f1)" = 640x480 ] || fail "the window is $(window_geometry "$window")"
  wait_for_file "$work/dt/file0.dat" "its flip"
  # The flip's picture reaches the screen soon after the file: wait for ink.
  for _ in $(seq 20); do
    import -window "$window" "$1"
    patch "$1" | grep -q 1 && break
    sleep 0.1
  done
  close_and_expect_exit
  [ ! -s "$work/stdout.txt" ] || fail "qorvel printed: $(cat "$work/stdout.txt")"
}

start_display
build_close_helper

shows_text "$work/bold.png"
patch "$work/bold.png" > "$work/bold.txt"
# The bounding box of the ink and how much of it is inked, then the runs of
# ink in the middle row of the 'm' (columns 16..23 of the text, 18..25 of the patch).
read -r inked box < <(awk '{ for (c = 1; c <= length($0); c++) if (substr($0, c, 1) == "1") {
    n++; if (!l || c < l) l = c; if (c > r) r = c; if (!t) t = NR; b = NR } }
  END { print n + 0, (r - l + 1) * (b - t + 1) }' "$work/bold.txt")
[ "$inked" -gt 100 ] || fail "hardly any text drawn ($inked pixels): $(cat "$work/bold.txt")"
[ $((inked * 3)) -lt $((box * 2)) ] || fail "the text is a block: $inked of $box pixels inked: $(cat "$work/bold.txt")"
m_runs=$(awk '{ row = substr($0, 19, 8); if (row ~ /1/) { rows[++n] = row } }
  END { row = rows[int((n + 1) / 2)]; gsub(/0+/, " ", row); print split(row, stems, " ") }' "$work/bold.txt")
[ "$m_runs" -eq 3 ] || fail "the middle row of 'm' crosses $m_runs stems, not 3: $(cat "$work/bold.txt")"

# Only the regular face: the renderer's bold stands in.
mkdir "$work/fontcache"
cat > "$work/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts/opentype/ipafont-gothic</dir>
  <cachedir>$work/fontcache</cachedir>
  <include ignore_missing="yes">/etc/fonts/conf.d</include>
</fontconfig>
CONF
export FONTCONFIG_FILE="$work/fonts.conf"
shows_text "$work/fallback.png"
unset FONTCONFIG_FILE
patch "$work/fallback.png" > "$work/fallback.txt"
[ "$(tr -cd 1 < "$work/fallback.txt" | wc -c)" -gt 100 ] || fail "no text drawn with the regular face alone"
cmp -s "$work/bold.txt" "$work/fallback.txt" && fail "the regular face alone drew the same text as the bold face"
echo "text_test: passed"
