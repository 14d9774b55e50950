#!/usr/bin/env bash
# Installs the Debian 12 packages the build needs, when any is missing.
#   scripts/deps.sh          what the program and the tests need
#   scripts/deps.sh extras   also clang (the fuzz preset), python3 and
#                            valgrind (scripts/bench.sh)
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build ccache pkg-config git lld mold
  libgtest-dev libgmock-dev libbenchmark-dev
  libxml2-dev libspeex-dev zlib1g-dev
  libsdl2-dev libegl-dev libgl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libstb-dev libfaudio-dev
  libfreetype-dev fonts-dejavu-core libmeshoptimizer-dev
  xvfb xauth libxtst-dev
  libcurl4-openssl-dev libssl-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
)
if [ "${1-}" = extras ]; then
  # the fuzz preset; scripts/bench.sh (its table, the allocator's instruction counts)
  PKGS+=(clang python3 valgrind)
fi
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
