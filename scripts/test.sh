#!/usr/bin/env bash
# Sets up, builds and runs every test.
#   scripts/test.sh [build-dir] [extra cmake arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
# Every target: the tests, the benchmarks and the program.
QV_BUILD_TARGETS= scripts/setup.sh "$@"
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"
