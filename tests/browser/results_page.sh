#!/usr/bin/env bash
# The results page in a real browser (headless Chromium): screenshots at a phone's and
# a desktop's width that are not blank, and the printed page as PDF with one page per
# table, each page holding its own table and its number; a table longer than a page
# repeats its name and headings on every page. The pictures and PDFs stay in
# BUILD/browser for looking at.
#
# Usage: tests/browser/results_page.sh BUILD_DIR   (make test-browser)
# Chromium is found on PATH (chromium, chromium-browser) or in $CHROMIUM.
set -euo pipefail
BUILD=$(cd "${1:?usage: $(basename "$0") BUILD_DIR}" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
TOOL="$BUILD/archery-tool"
OUT="$BUILD/browser"
CHROMIUM=${CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -x "$TOOL" ] || fail "no $TOOL"
[ -n "$CHROMIUM" ] || fail "no chromium on PATH (set CHROMIUM to one)"
for needed in pdfinfo pdftotext xmllint python3; do
  command -v "$needed" >/dev/null || fail "no $needed"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$OUT"

# Without the background networking Chromium tries to reach its services, which a closed
# network refuses; it refuses to start as root without --no-sandbox.
flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
       --disable-component-update --disable-sync --hide-scrollbars)
[ "$(id -u)" -eq 0 ] && flags+=(--no-sandbox)
browse() {  # browse PAGE OPTION...
  local page=$1
  shift
  timeout 120 "$CHROMIUM" "${flags[@]}" --user-data-dir="$(mktemp -d -p "$work")" "$@" "file://$page" \
    >"$work/chromium.log" 2>&1 || { cat "$work/chromium.log" >&2; fail "chromium $*"; }
}

# A club of five tables of 1 to 12 participants, and one of 120 to run over pages.
club() {  # club FOLDER LONG
  local dir=$1 long=$2 i
  mkdir -p "$dir"
  {
    echo "last_name,first_name,home_club,category,class,score1,score2,score3,score4"
    for i in $(seq 1 12); do echo "Archer$(printf %03d $i | tr 0-9 a-j),Men,Quinte Archers,MEN,LIMITED,$((300 + i * 7 % 40)),300,300,$((i % 3 * 5))"; done
    for i in $(seq 1 5); do echo "Bowyer$(printf %03d $i | tr 0-9 a-j),Lady,Rideau Bowmen,LADIES,UNLIMITED,$((250 + i)),250,250,250"; done
    for i in $(seq 1 3); do echo "Cadet$(printf %03d $i | tr 0-9 a-j),Kid,Bramblewood Fletchers,CADET,BAREBOW,$((40 + i)),0,0,0"; done
    echo "Hunter,Hal,Limestone,MEN,BOWHUNTER,390,390,390,380"
    for i in $(seq 1 7); do echo "Junior$(printf %03d $i | tr 0-9 a-j),Jo,Ottawa Valley,JUNIOR,LIMITED,$((200 + i % 4)),200,200,200"; done
    for i in $(seq 1 "$long"); do echo "Long$(printf %03d $i | tr 0-9 a-j),Lee,Quinte Archers,JUNIOR,BAREBOW,$((100 + i)),100,100,100"; done
  } >"$dir/club.csv"
  (cd "$dir" && "$TOOL" create >/dev/null && "$TOOL" import club.csv >/dev/null) || fail "making the club in $dir"
  echo "name = Bramblewood Fletchers" >"$dir/club.conf"
  "$TOOL" -C "$dir" results -o results.html --title "Autumn Shoot" --date 2026-10-18 >/dev/null || fail "results"
}

# The page as people see it: at a phone's width and a desktop's, not blank.
club "$work/short" 0
page="$work/short/results.html"
for shot in phone:390,844 desktop:1280,900; do
  name=${shot%%:*} size=${shot#*:}
  browse "$page" --window-size="$size" --screenshot="$OUT/results-$name.png"
  read -r width height colours inked < <(python3 "$HERE/png_stats.py" "$OUT/results-$name.png")
  [ "$width,$height" = "$size" ] || fail "$name screenshot is $width x $height, not $size"
  [ "$colours" -ge 16 ] || fail "$name screenshot has $colours colours: blank?"
  awk -v f="$inked" 'BEGIN { exit !(f >= 0.03) }' || fail "$name screenshot is $inked inked: blank?"
  echo "$name: $width x $height, $colours colours, $inked inked"
done

# Printed: a page for each table, each holding its own title and the column headings.
mapfile -t titles < <(xmllint --html --xpath '//section/h2/text()' "$page" 2>/dev/null)
[ ${#titles[@]} -eq 5 ] || fail "the page has ${#titles[@]} tables, not 5: ${titles[*]}"
browse "$page" --no-pdf-header-footer --print-to-pdf="$OUT/results.pdf"
pages=$(pdfinfo "$OUT/results.pdf" | awk '/^Pages:/ { print $2 }')
[ "$pages" = ${#titles[@]} ] || fail "the PDF has $pages pages for ${#titles[@]} tables"
for p in $(seq 1 "$pages"); do
  text=$(pdftotext -f "$p" -l "$p" -layout "$OUT/results.pdf" -)
  title=${titles[$((p - 1))]}
  grep -qF "$title" <<<"$text" || fail "page $p does not hold $title"
  for other in "${titles[@]}"; do
    [ "$other" = "$title" ] || ! grep -qF "$other" <<<"$text" || fail "page $p holds $other besides $title"
  done
  grep -q "Place.*Name.*Club.*Total" <<<"$text" || fail "page $p has no column headings"
  grep -q "Page $p of $pages" <<<"$text" || fail "page $p has no page number"
done
echo "print: $pages pages, one for each of ${titles[*]}, numbered"

# A table of 120 runs over pages and repeats its headings on each.
club "$work/long" 120
browse "$work/long/results.html" --no-pdf-header-footer --print-to-pdf="$OUT/results-long.pdf"
pages=$(pdfinfo "$OUT/results-long.pdf" | awk '/^Pages:/ { print $2 }')
[ "$pages" -gt 6 ] || fail "the long table took only $pages pages"
for p in $(seq 1 "$pages"); do
  text=$(pdftotext -f "$p" -l "$p" -layout "$OUT/results-long.pdf" -)
  grep -q "Place.*Name.*Club.*Total" <<<"$text" || fail "page $p of the long table has no column headings"
  grep -q "Page $p of $pages" <<<"$text" || fail "page $p of the long table has no page number"
  ! grep -q "LONG" <<<"$text" || grep -q "Junior Barebow" <<<"$text" || fail "page $p of the long table does not name it"
done
echo "long table: $pages pages, its name, the headings and the page number on each"
echo PASS
