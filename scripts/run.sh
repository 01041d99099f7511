#!/usr/bin/env bash
# Sets up, builds and runs the program; arguments go to it, e.g.
#   scripts/run.sh --assets <container> --scene 1
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build
exec build/run/orrindale "$@"
