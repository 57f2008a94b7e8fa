#!/usr/bin/env bash
# The layer check: derives the include graph of the project's own code from its
# #include "folder/..." lines and fails on any arrow the layers do not allow.
#
#   text        <- the bottom: code page 437, case rules, pictures; includes nothing of ours
#   store       <- includes nothing of ours; its internals (store/internal/) are its own
#   console     -> text
#   entry       -> console, text
#   browser     -> console, store, text
#   participant -> store, text          (the participant rules both programs share)
#   app         -> everything below it
#   http        <- includes nothing of ours: the HTTP server of archery-tool serve
#   tool        -> participant, http, store, text  (no console, entry-screen or browser code)
#   testing     -> store, text               (fixtures shared by the tests)
#   bench       -> everything (benchmarks of the pool may read store/internal/)
#   fuzz        -> everything (fuzz harnesses are test code)
# Tests (*_test.cpp, *_test_*.h, test support headers) may also include testing/.
#
# Usage: scripts/check-layers.sh [ROOT]   (exit 0 clean, 1 with one line per bad include)
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"

declare -A allowed=(
  [text]=""
  [store]=""
  [console]="text"
  [entry]="console text"
  [browser]="console store text"
  [participant]="store text"
  [app]="text store console entry browser participant"
  [http]=""
  [tool]="participant http store text"
  [testing]="store text"
  [bench]="text store console entry browser participant app http tool testing"
  [fuzz]="text store console entry browser participant app http tool testing"
)
layers="${!allowed[*]}"

bad=0
while IFS= read -r line; do
  file="${line%%:*}"
  rest="${line#*:}"; rest="${rest#*:}"
  target="$(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' <<<"$rest")"
  [[ "$target" == */* ]] || continue
  from="${file%%/*}"
  to="${target%%/*}"
  [[ " $layers " == *" $to "* ]] || continue          # not one of our folders
  [[ " $layers " == *" $from "* ]] || continue
  if [[ "$from" != store && "$target" == store/internal/* && "$from" != bench && "$from" != fuzz ]]; then
    echo "$file: includes the store's internal header $target"; bad=1; continue
  fi
  [[ "$from" == "$to" ]] && continue
  ok=" ${allowed[$from]} "
  base="$(basename "$file")"
  if [[ "$base" == *_test.cpp || "$base" == *test_support*.h || "$base" == *test_fixture*.h || "$base" == *_test_*.h ]]; then
    ok+=" testing "
  fi
  if [[ "$ok" != *" $to "* ]]; then
    echo "$file: $from may not include $target"; bad=1
  fi
done < <(grep -rn --include='*.cpp' --include='*.h' -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' \
           text store console entry browser participant app http tool testing bench fuzz 2>/dev/null || true)

if [ "$bad" -ne 0 ]; then
  echo "Layer check failed: see the arrows allowed at the top of scripts/check-layers.sh."
  exit 1
fi
echo "Layer check: every include follows the layers."
