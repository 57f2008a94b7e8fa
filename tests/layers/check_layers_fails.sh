#!/usr/bin/env bash
# The layer check fails where it must: on a bad include in each form it reads (through
# the include path in quotes and in angle brackets, relative to the including file), in
# each folder it reads by its own rules (tests/, fuzz/, bench/), on an include it cannot
# read, on a tree where it finds nothing to read, and on the store's globals named in its
# internal code or written above it. A small tree of the project's
# folders is made for each case, clean but for the one line of the case.
#
# Usage: check_layers_fails.sh SOURCE_DIR
set -euo pipefail
check="$1/scripts/check-layers.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# A clean tree: every folder holds a header; app includes one of the store's.
clean_tree() {
  rm -rf "$work/tree"
  local folder
  for folder in text store store/internal console entry browser participant app http tool testing bench fuzz; do
    mkdir -p "$work/tree/$folder"
    printf '#pragma once\n' >"$work/tree/$folder/x.h"
  done
  printf '#include "store/x.h"\n#include <string>\n' >"$work/tree/app/x.cpp"
}

# expect CASE STATUS OUTPUT_PATTERN: the check on the tree as it stands.
expect() {
  local output status=0
  output="$(bash "$check" "$work/tree" 2>&1)" || status=$?
  if [ "$status" -ne "$2" ] || ! grep -qE -- "$3" <<<"$output"; then
    echo "FAIL: $1: exit $status (wanted $2), output:"
    sed 's/^/    /' <<<"$output"
    failures=$((failures + 1))
  fi
}

# bad CASE FILE LINE PATTERN: a clean tree, FILE holding LINE, and the check refusing it.
bad() {
  clean_tree
  mkdir -p "$(dirname "$work/tree/$2")"
  printf '%s\n' "$3" >>"$work/tree/$2"
  expect "$1" 1 "$4"
}

clean_tree
expect "a clean tree" 0 '^Layer check: 1 includes'

bad "quotes, through the include path" browser/y.cpp '#include "store/internal/x.h"' \
  "^browser/y.cpp:1: includes the store's internal header store/internal/x.h$"
bad "angle brackets" browser/y.cpp '#include <store/internal/x.h>' \
  "^browser/y.cpp:1: includes the store's internal header store/internal/x.h$"
bad "relative to the including file" browser/y.cpp '#include "../store/internal/x.h"' \
  "that is, store/internal/x.h"
bad "relative, an arrow upwards" text/y.cpp '  #  include "../console/x.h"' \
  "^text/y.cpp:1: text may not include ../console/x.h"
bad "angle brackets, an arrow upwards" tool/y.cpp '#include <console/x.h>' \
  "^tool/y.cpp:1: tool may not include console/x.h$"
bad "relative from a subfolder" store/internal/y.cpp '#include "../../text/x.h"' \
  "^store/internal/y.cpp:1: store may not include ../../text/x.h"
bad "the HTTP server includes nothing of ours" http/y.cpp '#include "participant/x.h"'   "^http/y.cpp:1: http may not include participant/x.h$"
bad "testing/ from code that is no test" tool/y.cpp '#include "testing/x.h"' \
  "tool may not include testing/x.h"
bad "tests/ reads by its rules" tests/unit/y_test.cpp '#include <store/internal/x.h>' \
  "^tests/unit/y_test.cpp:1: includes the store's internal header"
clean_tree
printf '#include "../store/internal/x.h"\n' >"$work/tree/fuzz/y.cpp"
printf '#include <store/internal/x.h>\n' >"$work/tree/bench/y.cpp"
expect "fuzz/ and bench/ may read the store's internals" 0 '^Layer check: 3 includes'
bad "the store's internal code names the globals" store/internal/y.cpp 'bool Done() { return IsamSuccess; }' \
  "^store/internal/y.cpp:1: the store's internal code names IsamSuccess"
bad "code above the store writes a global" browser/y.cpp 'void Reset() { IsamError = 0; }' \
  "^browser/y.cpp:1: writes IsamError: only the store's API edge writes it$"
bad "a global written by a compound assignment" app/y.cpp 'void F() { IsamSuccess &= false; }' \
  "^app/y.cpp:1: writes IsamSuccess"
clean_tree
printf 'bool Done() { return IsamSuccess && IsamError == 0; }  // IsamError = 0 in a comment\n' >"$work/tree/app/y.cpp"
printf 'void Set() { IsamSuccess = true; }\n' >"$work/tree/store/y.cpp"
printf 'void Arrange() { IsamError = 10010; }\n' >"$work/tree/app/y_test.cpp"
expect "reading the globals above the store, the edge writing them, a test arranging them" 0 '^Layer check'
bad "a macro" app/y.cpp '#include HEADER' "^app/y.cpp:1: an include the check cannot read: HEADER$"
bad "outside the project" app/y.cpp '#include "../../x.h"' "^app/y.cpp:1: includes ../../x.h, outside"

rm -rf "$work/tree"
mkdir "$work/tree"
expect "an empty tree" 1 "no source file to read"
clean_tree
rm -r "$work/tree/console"
expect "a folder missing" 1 "no folder console/ to read"
clean_tree
rm "$work/tree/app/x.cpp"
expect "no include of ours" 1 "not one include of the project's own headers"

if [ "$failures" -ne 0 ]; then
  echo "$failures cases of the layer check went wrong"
  exit 1
fi
echo "The layer check fails in every case it must."
