#!/usr/bin/env bash
# The layers: run/ drives everything and nothing below it includes a run/
# header, directly or through another header, or needs the run driver's
# library to link (tests, benchmarks and fuzz targets aside).
#   scripts/layers_check.sh [build-dir]
# With a built Ninja build folder the compiler's own dependency lists and the
# libraries' symbols are checked too.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build}
status=0

if git -C "$src" rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  direct=$(git -C "$src" grep -nE '^ *# *include *"(\.\./)*run/' -- ':!run/' ':!tests/' ':!bench/' ':!fuzz/' || true)
else
  direct=$(cd "$src" && grep -rnE --include='*.h' --include='*.cpp' '^ *# *include *"(\.\./)*run/' . |
    grep -vE '^\./(run|tests|bench|fuzz|build[^/]*)/' || true)
fi
if [ -n "$direct" ]; then
  echo "layers: a run/ header included outside run/:"
  echo "$direct"
  status=1
fi

# The libraries of the top-level CMakeLists are the ones below the run driver
# (its own library and the tests build in their folders).
if [ -f "$build/build.ninja" ] && command -v ninja > /dev/null; then
  indirect=$(ninja -C "$build" -t deps | awk -v src="$src" '
    /^[^ ]/ { obj = $1; sub(/:$/, "", obj); next }
    /^ / && obj ~ /^CMakeFiles\/qv_[a-z_]+\.dir\// && ($1 ~ /^(\.\.\/)+run\// || index($1, src "/run/") == 1) {
      print obj ": " $1
    }' | sort -u)
  if [ -n "$indirect" ]; then
    echo "layers: a library below the run driver reaches a run/ header:"
    echo "$indirect"
    status=1
  fi
fi
if [ -f "$build/run/libqv_run.a" ] && command -v nm > /dev/null; then
  runDefs=$(mktemp)
  trap 'rm -f "$runDefs"' EXIT
  nm --defined-only "$build/run/libqv_run.a" 2> /dev/null | awk 'NF == 3 && $2 ~ /^[TDBR]$/ { print $3 }' | sort -u > "$runDefs"
  for lib in "$build"/libqv_*.a; do
    [ -f "$lib" ] || continue
    needed=$(nm --undefined-only "$lib" 2> /dev/null | awk '{ print $NF }' | sort -u | comm -12 - "$runDefs")
    if [ -n "$needed" ]; then
      echo "layers: $(basename "$lib") needs the run driver's library for:"
      echo "$needed" | c++filt
      status=1
    fi
  done
fi
exit $status
