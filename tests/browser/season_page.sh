#!/usr/bin/env bash
# The season's standings page in a real browser (headless Chromium), over a season of 16
# weekly club folders: screenshots at a phone's and a desktop's width that are not blank;
# at the phone's width the page itself does not run wider than the screen while the week
# columns scroll sideways with the place and the name held at the left; printed to PDF,
# landscape, one page per table with all 16 weeks on it, a table longer than a page
# repeating its headings. The pictures and PDFs stay in BUILD/browser for looking at.
#
# Usage: tests/browser/season_page.sh BUILD_DIR   (make test-browser)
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

flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
       --disable-component-update --disable-sync --hide-scrollbars)
[ "$(id -u)" -eq 0 ] && flags+=(--no-sandbox)
browse() {  # browse PAGE OPTION...
  local page=$1
  shift
  timeout 120 "$CHROMIUM" "${flags[@]}" --user-data-dir="$(mktemp -d -p "$work")" "$@" "file://$page" \
    2>"$work/chromium.log" || { cat "$work/chromium.log" >&2; fail "chromium $*"; }
}

name() { printf %03d "$1" | tr 0-9 a-j; }  # 1 -> bab: names are letters only

# A season of 16 weeks in FOLDER: four tables of 3 to 12 archers and one of LONG, each
# archer missing a week now and then; two teams.
season() {  # season FOLDER LONG
  local dir=$1 long=$2 w i
  mkdir -p "$dir"
  for w in $(seq 1 16); do
    mkdir -p "$dir/week$w"
    {
      echo "last_name,first_name,home_club,category,class,score1,score2,score3,score4"
      for i in $(seq 1 12); do
        [ $(((i + w) % 5)) -eq 0 ] || echo "Archer$(name "$i"),Men,Quinte Archers,MEN,LIMITED,$((60 + (i * 7 + w * 3) % 25)),70,70,$((50 + i))"
      done
      for i in $(seq 1 5); do
        [ $(((i + w) % 4)) -eq 0 ] || echo "Bowyer$(name "$i"),Lady,Rideau Bowmen,LADIES,UNLIMITED,$((70 + (i + w) % 9)),75,75,75"
      done
      for i in $(seq 1 3); do echo "Cadet$(name "$i"),Kid,Bramblewood Fletchers,CADET,BAREBOW,$((30 + i + w)),20,20,20"; done
      for i in $(seq 1 7); do echo "Junior$(name "$i"),Jo,Ottawa Valley,JUNIOR,LIMITED,$((50 + (i * w) % 30)),60,60,60"; done
      for i in $(seq 1 "$long"); do echo "Long$(name "$i"),Lee,Quinte Archers,JUNIOR,BAREBOW,$((40 + (i + w) % 20)),40,40,40"; done
    } >"$dir/week$w.csv"
    (cd "$dir/week$w" && "$TOOL" create >/dev/null && "$TOOL" import "../week$w.csv" >/dev/null) ||
      fail "making week $w in $dir"
  done
  echo "name = Bramblewood Fletchers" >"$dir/week16/club.conf"
  cat >"$dir/league.conf" <<EOF
# Winter league
par = 300
handicap = 80
count_best = 12
team Quinte Arrows = ARCHERBAB, MEN; ARCHERBAC, MEN; BOWYERBAB, LADY
team Valley Juniors = JUNIORBAB, JO; JUNIORBAC, JO; LATECOMER, LOU
EOF
  (cd "$dir" && "$TOOL" season --rules league.conf -o season.html --title "Winter League 2026" \
    week{1..16} >/dev/null 2>"$work/season.err") || [ $? -eq 1 ] || { cat "$work/season.err" >&2; fail "season"; }
}

season "$work/short" 0
page="$work/short/season.html"
xmllint --noout "$page" || fail "the page is not well-formed"

# The page as people see it: at a phone's width and a desktop's, not blank.
for shot in phone:390,844 desktop:1280,900; do
  shot_name=${shot%%:*} size=${shot#*:}
  browse "$page" --window-size="$size" --screenshot="$OUT/season-$shot_name.png" >/dev/null
  read -r width height colours inked < <(python3 "$HERE/png_stats.py" "$OUT/season-$shot_name.png")
  [ "$width,$height" = "$size" ] || fail "$shot_name screenshot is $width x $height, not $size"
  [ "$colours" -ge 16 ] || fail "$shot_name screenshot has $colours colours: blank?"
  awk -v f="$inked" 'BEGIN { exit !(f >= 0.03) }' || fail "$shot_name screenshot is $inked inked: blank?"
  echo "$shot_name: $width x $height, $colours colours, $inked inked"
done

# At a phone's width, measured in the browser by a page of the test's own that holds the
# season page in a frame (the season page has no script): the page no wider than the
# screen, the first table wider than its box (the weeks scroll), and scrolled to its end
# the name still at the left and the last week in view.
cat >"$work/short/measure.html" <<'EOF'
<!DOCTYPE html>
<html><body style="margin:0">
<iframe id="f" src="season.html" style="width:390px;height:844px;border:0"></iframe>
<script>
document.getElementById("f").onload = function () {
  var d = this.contentDocument, box = d.querySelector(".scroll");
  var out = [d.documentElement.scrollWidth, d.documentElement.clientWidth, box.scrollWidth, box.clientWidth];
  box.scrollLeft = box.scrollWidth;
  var who = box.querySelector("tbody td.who").getBoundingClientRect();
  var last = box.querySelector("tbody tr td:last-child").getBoundingClientRect();
  out.push(Math.round(who.left), Math.round(who.right), Math.round(last.right));
  var p = document.createElement("p");
  p.id = "measured";
  p.textContent = "measured " + out.join(" ");
  document.body.appendChild(p);
};
</script>
</body></html>
EOF
measured=$(browse "$work/short/measure.html" --allow-file-access-from-files --virtual-time-budget=5000 --dump-dom |
  sed -n 's/.*<p id="measured">\(measured [-0-9 ]*\)<.*/\1/p')
read -r _ page_width view_width table_width box_width who_left who_right last_right <<<"$measured"
[ -n "${last_right:-}" ] || fail "no measurement from the phone's width: $measured"
[ "$page_width" -le "$view_width" ] || fail "at a phone's width the page is $page_width wide for $view_width"
[ "$table_width" -gt "$box_width" ] || fail "the table ($table_width) does not scroll in its box ($box_width)"
[ "$who_left" -ge 0 ] && [ "$who_left" -le 60 ] || fail "scrolled to its end, the name stands at $who_left"
[ "$last_right" -le "$view_width" ] || fail "scrolled to its end, the last week ends at $last_right of $view_width"
[ "$last_right" -gt "$who_right" ] || fail "the last week ($last_right) is under the name ($who_right)"
echo "phone: page $page_width of $view_width wide; table $table_width in $box_width, name held at $who_left..$who_right"

# Printed: landscape, a page for each table and one for the teams, each holding its own
# title, the headings and all 16 weeks.
mapfile -t titles < <(xmllint --html --xpath '//section/h2/text()' "$page" 2>/dev/null)
[ ${#titles[@]} -eq 5 ] || fail "the page has ${#titles[@]} tables, not 5: ${titles[*]}"
browse "$page" --no-pdf-header-footer --print-to-pdf="$OUT/season.pdf" >/dev/null
pdfinfo "$OUT/season.pdf" | awk '/^Page size:/ { exit !($3 > $5) }' || fail "the PDF is not landscape"
pages=$(pdfinfo "$OUT/season.pdf" | awk '/^Pages:/ { print $2 }')
[ "$pages" = ${#titles[@]} ] || fail "the PDF has $pages pages for ${#titles[@]} tables"
for p in $(seq 1 "$pages"); do
  text=$(pdftotext -f "$p" -l "$p" -layout "$OUT/season.pdf" -)
  title=${titles[$((p - 1))]}
  grep -qF "$title" <<<"$text" || fail "page $p does not hold $title"
  for other in "${titles[@]}"; do
    [ "$other" = "$title" ] || ! grep -qxF "$other" <<<"$(sed 's/^ *//; s/ *$//' <<<"$text")" ||
      fail "page $p holds $other besides $title"
  done
  grep -q "Place.*Total.*W1 .*W16" <<<"$text" || fail "page $p lacks the headings or a week: $(head -c 600 <<<"$text")"
done
echo "print: $pages landscape pages, one for each of ${titles[*]}, all 16 weeks on each"

# A table of 60 runs over pages and repeats its headings on each.
season "$work/long" 60
browse "$work/long/season.html" --no-pdf-header-footer --print-to-pdf="$OUT/season-long.pdf" >/dev/null
pages=$(pdfinfo "$OUT/season-long.pdf" | awk '/^Pages:/ { print $2 }')
[ "$pages" -gt 6 ] || fail "the long table took only $pages pages"
for p in $(seq 1 "$pages"); do
  text=$(pdftotext -f "$p" -l "$p" -layout "$OUT/season-long.pdf" -)
  grep -q "Place.*Total.*W1 .*W16" <<<"$text" || fail "page $p of the long season has no column headings"
done
echo "long table: $pages pages, the headings on each"
echo PASS
