#!/usr/bin/env bash
# Sets up, builds and runs the program. Arguments go to it, e.g.
#   scripts/run.sh --assets <container> --scene 1
# Without arguments it runs the made-up demo (build/demo/qv_assets.dat,
# written anew by qv_demo_data each time): in a window when there is a display
# (from the demo's title), else headless in the yard for 300 frames with the
# last frame written to build/demo/shot.raw.
set -euo pipefail
cd "$(dirname "$0")/.."
# Only what this script runs is built; scripts/test.sh builds the rest.
QV_BUILD_TARGETS="orrindale qv_demo_data" scripts/setup.sh build
if [ $# -gt 0 ]; then
  exec build/run/orrindale "$@"
fi

demo=build/demo
mkdir -p "$demo"
# The demo's world map starts from its blob's objects: the world's loader
# script, which would build them, does not run yet.
export QV_OWSNAP="${QV_OWSNAP:-1}"
build/tests/qv_demo_data "$demo"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  # The window opens on the demo's title; Start leads into the yard.
  exec build/run/orrindale --assets "$demo/qv_assets.dat" --scene 3
fi
echo "run: no display: running the demo headless for 300 frames"
QV_AUDIO_PCM="$demo/sound.raw" \
  build/run/orrindale --assets "$demo/qv_assets.dat" --selftest "$demo/shot.raw" --frames 300
echo "run: the last frame is in $demo/shot.raw (raw RGB: width and height as two" \
     "little-endian 32-bit integers, then 256 x 224 pixels of 3 bytes, top row first)"
echo "run: its sound is in $demo/sound.raw (raw PCM: signed 16-bit little-endian stereo," \
     "32000 Hz); listen with: aplay -f S16_LE -r 32000 -c 2 $demo/sound.raw"
