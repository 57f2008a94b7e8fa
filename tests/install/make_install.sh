#!/usr/bin/env bash
# make install into a staging folder, as a packager does: the two programs and their
# manual pages land under DESTDIR/PREFIX, the installed programs run from there, and
# man reads both pages without a warning.
#
# Usage: make_install.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src="$1"
build="$(cd "$2" && pwd)"
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

make -s -C "$src" install BUILD="$build" DESTDIR="$stage" PREFIX=/opt/archery >"$stage/install.log" 2>&1 ||
  { cat "$stage/install.log"; fail "make install"; }

root="$stage/opt/archery"
for f in bin/archery bin/archery-tool share/man/man1/archery.1 share/man/man1/archery-tool.1; do
  [ -f "$root/$f" ] || fail "$f is not installed under DESTDIR/PREFIX"
done
[ -x "$root/bin/archery" ] && [ -x "$root/bin/archery-tool" ] || fail "the programs are not executable"
# Nothing outside DESTDIR: every file of the stage lies under the prefix.
[ -z "$(find "$stage" -type f ! -path "$root/*" ! -name install.log)" ] || fail "files outside the prefix"

# The installed programs run from there and tell the one version of the build.
v_tool="$("$root/bin/archery-tool" --version)"
v_prog="$("$root/bin/archery" --version </dev/null)"
[ "${v_tool#archery-tool }" = "${v_prog#archery }" ] || fail "versions differ: '$v_tool' and '$v_prog'"
grep -q "\"archery ${v_prog#archery }\"" "$root/share/man/man1/archery.1" || fail "the page's version is not the build's"
"$root/bin/archery" --help </dev/null | head -1 | grep -qx "usage: archery \[\[-C\] FOLDER\]" || fail "archery --help"
club="$stage/club"
mkdir "$club"
"$root/bin/archery-tool" -C "$club" -q create || fail "the installed archery-tool does not work"
printf 'Last Name;First Name\nDoe;Jane\n' | "$root/bin/archery-tool" -C "$club" -q import - || fail "import -"
[ "$("$root/bin/archery-tool" -C "$club" check)" = "check: clean" ] || fail "check after import"

# The pages as man shows them: no warning of any kind from the formatter (groff -ww; man's
# own --warnings does not pass every kind on), nothing on man's error stream, and every
# section there.
for page in archery archery-tool; do
  file="$root/share/man/man1/$page.1"
  warnings="$(groff -ww -z -man -Tutf8 "$file" 2>&1)$(MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null)"
  [ -z "$warnings" ] || fail "$page.1: $warnings"
  text="$(MANWIDTH=80 man -l "$file" 2>/dev/null)"
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" "SEE ALSO"; do
    grep -q "^$section" <<<"$text" || fail "$page.1 has no $section section"
  done
done
echo "make install: programs and pages under DESTDIR/PREFIX, both run, man reads both pages cleanly"
