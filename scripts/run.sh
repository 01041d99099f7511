#!/usr/bin/env bash
# Sets up, builds and runs the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build
echo "orrindale: the program entry is not built yet; so far the build holds the data access and"
echo "work-RAM libraries and their tests (scripts/test.sh runs them)."
exit 1
