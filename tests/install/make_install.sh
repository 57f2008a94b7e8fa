#!/usr/bin/env bash
# make install into a staging folder, as a packager does: the two programs (stripped,
# unless STRIP= says otherwise) and their manual pages land under DESTDIR/PREFIX, the
# installed programs run from there, man reads both pages without a warning, and
# nothing asks the package manager anything. A new build folder takes the environment's
# CPPFLAGS, CXXFLAGS and LDFLAGS (a distribution's hardening).
#
# Usage: make_install.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src="$1"
build="$(cd "$2" && pwd)"
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The package tools, as make install must not call them: each call is noted.
mkdir "$stage/fake-bin"
for tool in apt-get dpkg-query dpkg; do
  printf '#!/bin/sh\necho "%s $*" >>"%s"\nexit 1\n' "$tool" "$stage/package-calls" >"$stage/fake-bin/$tool"
  chmod +x "$stage/fake-bin/$tool"
done
PATH="$stage/fake-bin:$PATH" make -s -C "$src" install BUILD="$build" DESTDIR="$stage" PREFIX=/opt/archery \
  >"$stage/install.log" 2>&1 || { cat "$stage/install.log"; fail "make install"; }
[ ! -e "$stage/package-calls" ] || fail "make install asked the package tools: $(cat "$stage/package-calls")"

root="$stage/opt/archery"
for f in bin/archery bin/archery-tool share/man/man1/archery.1 share/man/man1/archery-tool.1; do
  [ -f "$root/$f" ] || fail "$f is not installed under DESTDIR/PREFIX"
done
[ -x "$root/bin/archery" ] && [ -x "$root/bin/archery-tool" ] || fail "the programs are not executable"
# Nothing outside DESTDIR: every file of the stage lies under the prefix.
[ -z "$(find "$stage" -type f ! -path "$root/*" ! -path "$stage/fake-bin/*" ! -name install.log)" ] ||
  fail "files outside the prefix"
# Stripped: no debugging information in what is installed, while the build keeps it;
# STRIP= installs the programs as built.
has_debug() { readelf -S "$1" | grep -q '\.debug_info'; }
has_debug "$build/archery-tool" || fail "the build has no debugging information to strip (RelWithDebInfo)"
for p in archery archery-tool; do
  ! has_debug "$root/bin/$p" || fail "$p is installed with its debugging information"
done
make -s -C "$src" install BUILD="$build" DESTDIR="$stage/unstripped" PREFIX=/opt/archery STRIP= >/dev/null 2>&1 ||
  fail "make install STRIP="
has_debug "$stage/unstripped/opt/archery/bin/archery-tool" || fail "STRIP= still stripped the program"

# A distribution's flags: a new build folder compiles and links with them.
CPPFLAGS="-D_FORTIFY_SOURCE=2" CXXFLAGS="-fstack-protector-strong -Wformat -Werror=format-security" \
  LDFLAGS="-Wl,-z,relro -Wl,-z,now" cmake -S "$src" -B "$stage/hardened" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  >"$stage/hardened.log" 2>&1 || { cat "$stage/hardened.log"; fail "configuring with CPPFLAGS, CXXFLAGS, LDFLAGS"; }
compile="$(grep -m1 '"command".*tool/command_line.cpp' "$stage/hardened/compile_commands.json")"
for flag in -D_FORTIFY_SOURCE=2 -fstack-protector-strong -Werror=format-security; do
  grep -q -- "$flag" <<<"$compile" || fail "the compile command lacks $flag: $compile"
done
grep -A3 '^build archery-tool:' "$stage/hardened/build.ninja" | grep -q -- '-Wl,-z,now' ||
  fail "archery-tool is not linked with LDFLAGS"
ninja -C "$stage/hardened" tool/CMakeFiles/archery_toollib.dir/command_line.cpp.o >"$stage/hardened.log" 2>&1 ||
  { cat "$stage/hardened.log"; fail "compiling with the distribution's flags"; }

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
echo "make install: programs (stripped) and pages under DESTDIR/PREFIX, no package tool asked, both run," \
  "man reads both pages cleanly; a new build takes CPPFLAGS, CXXFLAGS and LDFLAGS"
