#!/usr/bin/env bash
# Regenerates fuzz/corpus/ from the fixture builders: builds qv_fuzz_seeds in
# a test build (default: build) and writes one folder per fuzz target.
#   scripts/fuzz_seeds.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja
cmake --build "$build" --target qv_fuzz_seeds
fresh=$(mktemp -d)
trap 'rm -rf "$fresh"' EXIT
"$build/tests/qv_fuzz_seeds" "$fresh"
rm -rf fuzz/corpus
mkdir -p fuzz/corpus
cp -r "$fresh"/. fuzz/corpus/
du -sh fuzz/corpus
