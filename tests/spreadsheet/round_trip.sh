#!/usr/bin/env bash
# A club secretary's sheet through a real spreadsheet program, both ways: LibreOffice
# (headless) saves a sheet made here as CSV in UTF-8 with commas, Windows-1252 with
# semicolons, and UTF-8 with tabs; archery-tool imports each into a club of its own;
# the export of one is opened in LibreOffice as a sheet, saved as a sheet and as CSV
# again, and imported into a new club. The participants must be the same every time.
#
# The sheet has what makes such files hard: accented names, a comma in a city, a quote
# and a comma in an address, telephone numbers with leading zeros kept as text, a Total
# column of formulas with one typed by hand and wrong (import adds the scores itself),
# and an E-mail column no field takes (left out, and said so).
#
# Usage: round_trip.sh BUILD_DIR   (make test-spreadsheet)
set -euo pipefail
tool="$(cd "$1" && pwd)/archery-tool"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v soffice >/dev/null || fail "soffice not found (scripts/install-deps.sh spreadsheet installs it)"

# LibreOffice with a profile of its own, so that no setting of the machine's counts.
office() { soffice -env:UserInstallation="file://$work/profile" --headless "$@" >>"$work/office.log" 2>&1; }
# The CSV filter's options: separator, text delimiter, character set (76 UTF-8, 1
# Windows-1252), the first line to read.
utf8_comma='44,34,76,1'
cp1252_semicolon='59,34,1,1'
utf8_tab='9,34,76,1'

text() { printf '<table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>' "$1"; }
number() { printf '<table:table-cell office:value-type="float" office:value="%s"><text:p>%s</text:p></table:table-cell>' "$1" "$1"; }
total() {  # the sum of the four scores of row $1, as the sheet computes it
  printf '<table:table-cell table:formula="of:=SUM([.M%s:.P%s])" office:value-type="float" office:value="%s"><text:p>%s</text:p></table:table-cell>' \
    "$1" "$1" "$2" "$2"
}
row() { printf '<table:table-row>%s</table:table-row>\n' "$*"; }

{
  cat <<'HEAD'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
  xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
  office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet><table:table table:name="Members">
HEAD
  header=""
  for h in "Last Name" "First Name" "Address" "City" "Prov." "PostalCode" "Telephone" "Home Club" "Gender" \
           "Class" "Sponsored" "Company" "Score 1" "Score 2" "Score 3" "Score 4" "Total" "E-mail"; do
    header+="$(text "$h")"
  done
  row "$header"
  row "$(text 'Côté')$(text 'Hélène')$(text '12 &quot;Vieux&quot; Moulin, app. 3')$(text 'Hull, Gatineau')" \
      "$(text 'QC')$(text 'J8X 1A1')$(text '0555551234')$(text 'Club Lefèvre')$(text 'Ladies')$(text 'Barebow')" \
      "$(text 'Y')$(text 'Acme, Fils')$(number 250)$(number 240)$(number 230)$(number 220)$(total 2 940)" \
      "$(text 'helene@example.org')"
  row "$(text 'Müller')$(text 'Jürgen')$(text 'Hauptstraße 5')$(text 'Zürich')$(text '')$(text '')" \
      "$(text '0123456789')$(text 'Archers Müller')$(text 'MEN')$(text 'UNLIMITED')$(text 'N')$(text '')" \
      "$(number 300)$(number 0)$(number 0)$(number 0)$(total 3 300)$(text 'juergen@example.org')"
  row "$(text 'Lefèvre')$(text 'Zoë')$(text '')$(text 'Montréal')$(text 'QC')$(text 'H2X 3Y7')" \
      "$(text '0045551234')$(text '')$(text 'JUNIOR')$(text 'LIMITED')$(text '')$(text '')" \
      "$(number 7)$(number 0)$(number 0)$(number 0)$(number 70)$(text '')"
  row "$(text 'Nuñez')$(text 'José')$(text 'Calle &quot;B&quot;, 5')$(text 'St. Boniface')$(text 'MB')$(text '')" \
      "$(text '555-0199')$(text 'Prairie Bowmen')$(text 'MEN')$(text 'BOWHUNTER')$(text 'N')$(text '')" \
      "$(number 500)$(number 499)$(number 0)$(number 1)$(total 5 1000)$(text 'jose@example.org')"
  printf '</table:table></office:spreadsheet></office:body></office:document>\n'
} >"$work/members.fods"

# The sheet saved as CSV in one form: csv FILTER-OPTIONS NAME
csv() {
  mkdir -p "$work/$2"
  office --convert-to "csv:Text - txt - csv (StarCalc):$1" --outdir "$work/$2" "$work/members.fods"
  [ -s "$work/$2/members.csv" ] || { cat "$work/office.log"; fail "LibreOffice did not save $2"; }
}
csv "$utf8_comma" utf8-comma
csv "$cp1252_semicolon" cp1252-semicolon
csv "$utf8_tab" utf8-tab
grep -q $'\xe9' "$work/cp1252-semicolon/members.csv" || fail "the Windows-1252 file has no é as one byte"
grep -q ';"Hull, Gatineau";' "$work/cp1252-semicolon/members.csv" || fail "the semicolon file: $(cat "$work/cp1252-semicolon/members.csv")"
grep -q $'\t' "$work/utf8-tab/members.csv" || fail "the tab file has no tab"

# Imported into a club of its own and exported: import FILE CLUB [OPTIONS...]
import() {
  local file="$1" club="$work/club-$2"; shift 2
  "$tool" -C "$club" -q create || fail "create $club"
  "$tool" -C "$club" import "$file" "$@" >"$club.out" 2>"$club.err" ||
    fail "importing $file: $(cat "$club.out" "$club.err")"
  grep -qx "import $file: 4 added, 0 refused" "$club.out" || fail "$file: $(cat "$club.out")"
  "$tool" -C "$club" -q export "$work/export-$(basename "$club").csv" || fail "export $club"
  [ "$("$tool" -C "$club" check)" = "check: clean" ] || fail "check $club"
}
import "$work/utf8-comma/members.csv" utf8-comma
grep -q "columns left out: E-mail" "$work/club-utf8-comma.err" || fail "no word of the E-mail column left out"
import "$work/cp1252-semicolon/members.csv" cp1252-semicolon --encoding cp1252
import "$work/utf8-tab/members.csv" utf8-tab
first="$work/export-club-utf8-comma.csv"
for other in cp1252-semicolon utf8-tab; do
  cmp -s "$first" "$work/export-club-$other.csv" ||
    fail "the $other sheet gave other participants: $(diff "$first" "$work/export-club-$other.csv")"
done

# What the participants are: as the form stores them (capitals; an accented letter without
# a capital in code page 437 loses its accent), the telephones with their leading zeros,
# the totals added up by the import.
for want in 'COTÉ,HÉLENE,"12 ""VIEUX"" MOULIN, APP. 3","HULL, GATINEAU",QC,J8X-1A1,055-555-1234,CLUB LEFEVRE,LADIES,BAREBOW,Y,"ACME, FILS",250,240,230,220,940' \
            'MÜLLER,JÜRGEN,HAUPTSTRAßE 5,ZÜRICH,,,012-345-6789,ARCHERS MÜLLER,MEN,UNLIMITED,N,,300,0,0,0,300' \
            'LEFEVRE,ZOE,,MONTRÉAL,QC,H2X-3Y7,004-555-1234,,JUNIOR,LIMITED,N,,7,0,0,0,7' \
            'NUÑEZ,JOSÉ,"CALLE ""B"", 5",ST. BONIFACE,MB,,"   -555-0199",PRAIRIE BOWMEN,MEN,BOWHUNTER,N,,500,499,0,1,1000'; do
  grep -qxF "$want"$'\r' "$first" || fail "the export lacks the row $want: $(cat "$first")"
done

# The export back in the spreadsheet: opened as CSV (the program's defaults but UTF-8),
# saved as a sheet, that sheet saved as CSV again and imported into a new club.
mkdir -p "$work/sheet"
office --infilter="Text - txt - csv (StarCalc):$utf8_comma" --convert-to ods --outdir "$work/sheet" "$first"
[ -s "$work/sheet/export-club-utf8-comma.ods" ] || { cat "$work/office.log"; fail "LibreOffice did not open the export"; }
mkdir -p "$work/again"
office --convert-to "csv:Text - txt - csv (StarCalc):$utf8_comma" --outdir "$work/again" \
  "$work/sheet/export-club-utf8-comma.ods"
import "$work/again/export-club-utf8-comma.csv" again
cmp -s "$first" "$work/export-club-again.csv" ||
  fail "the trip through the sheet changed participants: $(diff "$first" "$work/export-club-again.csv")"

echo "spreadsheet round trip: LibreOffice's UTF-8, Windows-1252 with semicolons and tab CSV, and the export" \
  "through a sheet and back, all give the same 4 participants"
