#!/usr/bin/env bash
# The layer check: derives the include graph of the project's own code from its
# #include lines and fails on any arrow the layers do not allow.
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
#   testing     -> store, text   (fixtures shared by the tests, and the store's test double
#                                 fault_files, on its public file services)
#   bench       -> everything (benchmarks of the pool may read store/internal/, which
#                  they link as the target store_internals)
#   fuzz        -> everything (fuzz harnesses are test code; they may read store/internal/
#                  through store_internals too)
#   tests       -> everything but store/internal/ (tests that drive the programs from outside)
# Tests (*_test.cpp, *_test_*.h, test support headers) may also include testing/.
#
# Every form of include is read: "folder/file.h" and <folder/file.h> through the include
# path, and a path relative to the including file ("../store/file.h", "internal/x.h"),
# which is resolved first, as the compiler does. An include the check cannot read (a
# macro) and a relative one that leaves the project fail. So does a tree in which it
# finds nothing to read: a layer folder missing or without code, or no include of ours.
#
# The store's globals IsamSuccess and IsamError (store/isam.h) are written by its API edge
# alone, in the public face (store/*.cpp): the code of store/internal/ never names them,
# and the code above the store only reads them (a test may set them up). Both are
# checked here too, outside comments.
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
  [tests]="text store console entry browser participant app http tool testing"
)
# The folders that may read the store's internals besides the store itself: the build
# gives them store/internal/ through the target store_internals (store/CMakeLists.txt).
inside_store="bench fuzz"
# The libraries: each must be there and hold code (tests/ holds scripts so far).
libraries="text store console entry browser participant app http tool testing bench fuzz"
folders="$libraries tests"

bad=0
fail() { echo "$1"; bad=1; }

# REPLY := the path with "." and "folder/.." taken out ("" for the root; a leading ".."
# stays when the path leaves it).
normalize() {
  local IFS=/ part
  local -a parts out=()
  read -ra parts <<<"$1"
  for part in "${parts[@]}"; do
    case "$part" in
      "" | .) ;;
      ..) if ((${#out[@]})) && [[ "${out[-1]}" != .. ]]; then unset 'out[-1]'; else out+=(..); fi ;;
      *) out+=("$part") ;;
    esac
  done
  REPLY="${out[*]}"
}

for folder in $libraries; do
  if [ ! -d "$folder" ]; then
    fail "$root: no folder $folder/ to read"
  elif [ -z "$(find "$folder" -type f \( -name '*.cpp' -o -name '*.h' \) -print -quit)" ]; then
    fail "$folder/: no .cpp or .h file to read"
  fi
done

files=0
ours=0
include_re='^[[:space:]]*#[[:space:]]*include[[:space:]]*(.*)$'
quoted_re='^"([^"]*)"'
angled_re='^<([^>]*)>'
globals_re='(^|[^A-Za-z0-9_])(Isam(Success|Error))([^A-Za-z0-9_]|$)'
assign_re='(^|[^A-Za-z0-9_])(Isam(Success|Error))[[:space:]]*(=[^=]|[-+*/|&^]=|\+\+|--)'
while IFS= read -r -d '' file; do
  files=$((files + 1))
  from="${file%%/*}"
  base="${file##*/}"
  dir="${file%/*}"
  test_code=0
  if [[ "$base" == *_test.cpp || "$base" == *test_support*.h || "$base" == *test_fixture*.h || "$base" == *_test_*.h ]]; then
    test_code=1
  fi
  line_no=0
  while IFS= read -r line || [ -n "$line" ]; do
    line_no=$((line_no + 1))
    if ((!test_code)) && [[ "$line" == *Isam* ]]; then
      code="${line%%//*}"
      if [[ "$file" == store/internal/* && "$code" =~ $globals_re ]]; then
        fail "$file:$line_no: the store's internal code names ${BASH_REMATCH[2]}: only the API edge uses the globals"
      elif [[ "$from" != store && "$code" =~ $assign_re ]]; then
        fail "$file:$line_no: writes ${BASH_REMATCH[2]}: only the store's API edge writes it"
      fi
    fi
    [[ "$line" =~ $include_re ]] || continue
    included="${BASH_REMATCH[1]}"
    where="$file:$line_no"
    if [[ "$included" =~ $quoted_re ]]; then
      name="${BASH_REMATCH[1]}"
      # The including file's folder first, then the include path.
      normalize "$dir/$name"
      target="$REPLY"
      if [ ! -f "$target" ] && [[ "$name" != ./* && "$name" != ../* ]]; then
        normalize "$name"
        target="$REPLY"
      fi
    elif [[ "$included" =~ $angled_re ]]; then
      name="${BASH_REMATCH[1]}"
      normalize "$name"
      target="$REPLY"
    else
      fail "$where: an include the check cannot read: ${included%%//*}"
      continue
    fi
    if [[ "$target" == ../* || "$target" == .. ]]; then
      fail "$where: includes $name, outside the project's folders"
      continue
    fi
    [[ "$target" == */* ]] || continue                    # a system or generated header
    to="${target%%/*}"
    [[ " $folders " == *" $to "* ]] || continue            # not one of our folders
    ours=$((ours + 1))
    shown="$name"
    [[ "$name" == "$target" ]] || shown="$name (that is, $target)"
    if [[ "$from" != store && "$target" == store/internal/* && " $inside_store " != *" $from "* ]]; then
      fail "$where: includes the store's internal header $shown"
      continue
    fi
    [[ "$from" == "$to" ]] && continue
    ok=" ${allowed[$from]} "
    ((test_code)) && ok+=" testing "
    if [[ "$ok" != *" $to "* ]]; then
      fail "$where: $from may not include $shown"
    fi
  done <"$file"
done < <(present=(); for f in $folders; do [ -d "$f" ] && present+=("$f"); done
         ((${#present[@]})) || exit 0
         find "${present[@]}" -type f \( -name '*.cpp' -o -name '*.cc' -o -name '*.c' -o -name '*.h' \
              -o -name '*.hpp' -o -name '*.inc' \) -print0 | sort -z)

if [ "$files" -eq 0 ]; then
  fail "$root: no source file to read"
elif [ "$ours" -eq 0 ]; then
  fail "$root: $files files read, and not one include of the project's own headers"
fi

if [ "$bad" -ne 0 ]; then
  echo "Layer check failed: see the arrows allowed at the top of scripts/check-layers.sh."
  exit 1
fi
echo "Layer check: $ours includes of our own in $files files follow the layers."
