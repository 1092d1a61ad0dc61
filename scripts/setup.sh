#!/usr/bin/env bash
# Installs what Kerbline needs to build, run and test on Debian or Ubuntu. Safe to run again:
# it only calls apt-get when a package is missing.
set -euo pipefail

PACKAGES=(build-essential cmake pkg-config
  libbullet-dev libsdl2-dev libglm-dev nlohmann-json3-dev libstb-dev libfmt-dev libcli11-dev
  libgl-dev libgl1-mesa-dri mesa-utils xvfb xauth xdotool fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  strace)  # strace: the store tests inject read and open faults with it

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Installing ${missing[*]} needs root or sudo." >&2; exit 1; }
  SUDO="sudo"
fi
echo "Installing: ${missing[*]}"
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
# libclang-rt-14-dev carries the fuzzer runtime on Debian 12; other releases name it differently.
if ! $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
  rest=()
  for p in "${missing[@]}"; do [ "$p" = libclang-rt-14-dev ] || rest+=("$p"); done
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${rest[@]}"
fi
