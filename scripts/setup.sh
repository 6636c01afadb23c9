#!/usr/bin/env bash
# Installs every Debian package Sonimet needs to build, run and test.
# Idempotent: installs only what is missing; runs apt-get update only then.
#
# Usage: scripts/setup.sh [--arch arm64|armhf]
# With --arch, also what scripts/package.sh --arch needs to cross-build the package for that Debian
# architecture (a Raspberry Pi): the architecture added to dpkg, the libraries' development
# packages for it, the cross compiler, and qemu-user to run what it builds.
set -euo pipefail

cross_arch=
if [ "${1:-}" = --arch ]; then
  cross_arch=${2:?"--arch needs arm64 or armhf"}
  case $cross_arch in
    arm64 | armhf) ;;
    *) echo "setup: --arch takes arm64 or armhf, not '$cross_arch'" >&2; exit 2 ;;
  esac
fi

packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6svg6
  libpulse-dev libsndfile1-dev libsamplerate0-dev libfftw3-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  pulseaudio pulseaudio-utils sox
  pipewire pipewire-pulse wireplumber dbus-daemon
  xvfb xauth x11-utils xdotool imagemagick libxcb1-dev
  at-spi2-core python3-pyatspi python3-gi
  fonts-liberation2 fonts-dejavu-core fontconfig
  time strace
  locales
  python3 librsvg2-bin dpkg-dev desktop-file-utils appstream lintian groff-base
  clang libclang-rt-14-dev
  # bench/assist_eval.sh: a second soundfont, besides FluidR3, to render notes never tuned on.
  timgm6mb-soundfont
)
# scripts/cross_test.sh: compilers for other CPUs and qemu-user to run what they build. Only on a
# 64-bit x86 machine; on a Raspberry Pi the native compiler is enough.
if [ "$(dpkg --print-architecture)" = amd64 ]; then
  packages+=(g++-aarch64-linux-gnu g++-arm-linux-gnueabihf g++-12-multilib qemu-user)
fi

# The cross compilers' names follow GNU's triplets, the libraries Debian's architectures.
if [ -n "$cross_arch" ]; then
  case $cross_arch in
    arm64) triplet=aarch64-linux-gnu ;;
    armhf) triplet=arm-linux-gnueabihf ;;
  esac
  packages+=("g++-$triplet" qemu-user qt6-base-dev-tools)
  for p in qt6-base-dev libpulse-dev libsndfile1-dev libsamplerate0-dev libfftw3-dev libxcb1-dev; do
    packages+=("$p:$cross_arch")
  done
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
if [ -n "$cross_arch" ] && ! dpkg --print-foreign-architectures | grep -qx "$cross_arch"; then
  $SUDO dpkg --add-architecture "$cross_arch"
fi
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
