#!/usr/bin/env bash
# Installs every Debian package Sonimet needs to build, run and test.
# Idempotent: installs only what is missing; runs apt-get update only then.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6svg6
  libpulse-dev libsndfile1-dev libsamplerate0-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  pulseaudio pulseaudio-utils sox
  pipewire pipewire-pulse wireplumber dbus-daemon
  xvfb xauth x11-utils xdotool imagemagick libxcb1-dev
  fonts-liberation2 fonts-dejavu-core fontconfig
  time strace
  locales
  python3 librsvg2-bin dpkg-dev desktop-file-utils appstream lintian groff-base
  clang libclang-rt-14-dev
)
# scripts/cross_test.sh: compilers for other CPUs and qemu-user to run what they build. Only on a
# 64-bit x86 machine; on a Raspberry Pi the native compiler is enough.
if [ "$(dpkg --print-architecture)" = amd64 ]; then
  packages+=(g++-aarch64-linux-gnu g++-arm-linux-gnueabihf g++-12-multilib qemu-user)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO=sudo; else
    echo "setup: missing packages (${missing[*]}) and not root" >&2; exit 1
  fi
else
  SUDO=
fi

echo "setup: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
