#!/usr/bin/env bash
# Makes sure every Debian package the build, the tests and the benchmarks need is present.
# As root it installs what is missing; otherwise it prints the exact install line and fails.
#
#   scripts/install-deps.sh           the build, make test, make bench
#   scripts/install-deps.sh browser   also what make test-browser needs (a large install)
set -euo pipefail

packages=(g++ cmake make ninja-build pkg-config libncurses-dev libgtest-dev libgmock-dev
          libbenchmark-dev libsqlite3-dev sqlite3 tmux libxml2-utils)
if [ "${1:-}" = browser ]; then
  packages+=(chromium poppler-utils python3)
fi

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
