#!/usr/bin/env bash
# Makes sure every Debian package the build, the tests and the benchmarks need is present.
# As root it installs what is missing; otherwise it prints the exact install line and fails.
set -euo pipefail

packages=(g++ cmake make ninja-build pkg-config libncurses-dev libgtest-dev libgmock-dev
          libbenchmark-dev libsqlite3-dev sqlite3 tmux)
# `make fuzz` (--fuzz): clang and its runtime libraries, libFuzzer among them.
fuzz_packages=(clang libclang-rt-14-dev)
if [ "${1:-}" = "--fuzz" ]; then packages+=("${fuzz_packages[@]}"); fi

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
