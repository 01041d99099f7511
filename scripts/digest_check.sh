#!/usr/bin/env bash
# Shows that the dump's digest is a build setting: builds the program with the
# SHA-1 of a synthetic dump (written by the fixture builders) as its digest,
# then runs it once on that dump, which it takes, and once on a dump one byte
# different, which it refuses with its message.
#   scripts/digest_check.sh [test-build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
tests_build=${1:-build}
scripts/setup.sh "$tests_build" >/dev/null
cmake --build "$tests_build" --target qv_start_data >/dev/null
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
"$tests_build/tests/qv_start_data" "$data"
digest=$(sha1sum "$data/dump.sfc" | cut -d' ' -f1)
echo "digest: building orrindale with QV_ROM_SHA1=$digest"
scripts/setup.sh build-digest -DQV_ROM_SHA1="$digest" -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF >/dev/null

run() {  # dump -> the program's standard output and error
  env -i PATH=/usr/bin:/bin HOME="$data" SDL_VIDEODRIVER=dummy QV_ROM="$1" \
    build-digest/run/orrindale --assets "$data/qv_assets.dat" --selftest 2>&1 || true
}

taken=$(run "$data/dump.sfc")
if grep -q '^\[rom\]' <<<"$taken" || ! grep -q '^selftest: scene ' <<<"$taken"; then
  echo "digest: FAIL: the dump with the built-in digest was refused:"
  echo "$taken"
  exit 1
fi
echo "digest: the dump with the built-in digest is taken (no [rom] line; the run reached its summary)"

refused=$(run "$data/dump_other.sfc")
if ! grep -q "is not the supported ROM: .*SHA-1 $digest" <<<"$refused"; then
  echo "digest: FAIL: the dump one byte different was not refused:"
  echo "$refused"
  exit 1
fi
echo "digest: the dump one byte different is refused:"
grep '^\[rom\]\|^      (got' <<<"$refused"
