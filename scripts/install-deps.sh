#!/usr/bin/env bash
# Makes sure the Debian packages a task needs are present. As root it installs what is
# missing; otherwise it prints the exact install line and fails.
#
#   scripts/install-deps.sh          building and running the two programs (make run)
#   scripts/install-deps.sh test     and the tests (make test): GoogleTest, tmux, man, xmllint
#   scripts/install-deps.sh bench    and the benchmarks (make bench): Google Benchmark, SQLite
#   scripts/install-deps.sh browser  the tests and the browser checks of the published pages
#                                    and of serve (make test-browser: Chromium, a large
#                                    install; driven over its DevTools pipe from Python)
#   scripts/install-deps.sh spreadsheet  LibreOffice's spreadsheet without a display, for
#                                    the round trip of a sheet (make test-spreadsheet)
#   scripts/install-deps.sh fuzz     the tests and the fuzz harnesses under libFuzzer
#                                    (make fuzz: clang and its runtime libraries)
set -euo pipefail

build=(g++ cmake make ninja-build pkg-config libncurses-dev libmicrohttpd-dev zlib1g-dev)
test=(libgtest-dev libgmock-dev tmux man-db groff-base libxml2-utils)
bench=(libbenchmark-dev libsqlite3-dev sqlite3)
browser=(chromium poppler-utils python3)
spreadsheet=(libreoffice-calc-nogui)
# make fuzz: clang and its runtime libraries, libFuzzer among them.
fuzz=(clang libclang-rt-14-dev)

packages=("${build[@]}")
case "${1:-}" in
  "") ;;
  test) packages+=("${test[@]}") ;;
  bench) packages+=("${bench[@]}") ;;
  browser) packages+=("${test[@]}" "${browser[@]}") ;;
  spreadsheet) packages+=("${spreadsheet[@]}") ;;
  fuzz) packages+=("${test[@]}" "${fuzz[@]}") ;;
  *) echo "usage: $0 [test|bench|browser|spreadsheet|fuzz]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Missing packages: ${missing[*]}"
  echo "Run as root:"
  echo "  apt-get install -y ${missing[*]}"
  exit 1
fi
