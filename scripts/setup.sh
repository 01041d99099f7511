#!/usr/bin/env bash
# Installs what the build needs (Debian 12, apt-get as root, or through sudo),
# then configures and builds. Quick when everything is present. Without root
# and without sudo it names what is missing and the command to install it.
#   scripts/setup.sh [build-dir] [extra cmake arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."

# libomp-14-dev: the OpenMP runtime for the clang builds (GCC brings its own).
# libgl1-mesa-dri: Mesa's drivers, which do OpenGL under Xvfb for the presenter's tests.
packages=(build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev libomp-14-dev
          libsdl2-dev libimgui-dev libgtest-dev libgmock-dev libbenchmark-dev
          libvulkan-dev mesa-vulkan-drivers xvfb libgl1-mesa-dri xauth)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
as_root_hint() {
  echo "setup: missing packages: ${missing[*]}" >&2
  echo "setup: install them as root, then run this again:" >&2
  echo "  apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
}
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      as_root_hint
      exit 1
    fi
    sudo="sudo"
  fi
  echo "setup: installing ${missing[*]}"
  # sudo may be there and still refuse (no password, not allowed): its own
  # failure alone does not say what to do.
  if ! $sudo apt-get update -qq ||
     ! DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
    [ -n "$sudo" ] && as_root_hint
    exit 1
  fi
fi

build=${1:-build}
shift || true
if [ ! -f "$build/CMakeCache.txt" ] || [ $# -gt 0 ]; then
  cmake -S . -B "$build" -G Ninja "$@"
fi
# QV_BUILD_TARGETS (space-separated) builds just those targets; unset, all of them.
read -r -a targets <<< "${QV_BUILD_TARGETS:-}"
cmake --build "$build" --parallel "$(nproc)" ${targets[@]+--target "${targets[@]}"}
