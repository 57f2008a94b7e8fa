#!/usr/bin/env bash
# The store's privacy as a build fact: with the include path of a library that links
# the store (the participant library's, given here), a file including a public header
# of the store compiles and one including a header of store/internal/ does not, since
# that folder is not on the path to be found.
#
# Usage: store_privacy.sh COMPILER INCLUDE_DIR...
set -euo pipefail
compiler="$1"
shift
flags=()
for dir in "$@"; do flags+=("-I$dir"); done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

printf '#include "store/isam.h"\n' >"$work/public.cpp"
if ! "$compiler" -std=c++20 -fsyntax-only "${flags[@]}" "$work/public.cpp" 2>"$work/public.err"; then
  echo "FAIL: a public header of the store does not compile for its users:"
  sed 's/^/    /' "$work/public.err"
  exit 1
fi
printf '#include "store/internal/page_pool.h"\n' >"$work/internal.cpp"
if "$compiler" -std=c++20 -fsyntax-only "${flags[@]}" "$work/internal.cpp" 2>"$work/internal.err"; then
  echo "FAIL: store/internal/page_pool.h compiles with the include path of a user of the store"
  exit 1
fi
if ! grep -q "store/internal/page_pool.h" "$work/internal.err"; then
  echo "FAIL: the internal header failed for another reason:"
  sed 's/^/    /' "$work/internal.err"
  exit 1
fi
echo "The store's users find its public headers and none of store/internal/:"
head -n 1 "$work/internal.err"
