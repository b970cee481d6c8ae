#!/usr/bin/env bash
# Tests the one reason for which the end-to-end suite, the demo and the
# benchmarks may skip the shipped i686 build: the probe of scripts/lib/wine.sh,
# run as the suite runs it (as root it drops to the test user).
#   - where Wine's 32-bit loader runs, the probe runs the i686 tlvkit.exe and
#     succeeds; where the kernel refuses it, the probe says so (skip);
#   - a loader the kernel refuses (a 32-bit program for another machine) is
#     the skip, with the kernel's "Exec format error";
#   - a missing loader, a prefix that cannot be made and a program that Wine
#     runs but that prints something else are failures, and the last one's
#     reason shows what Wine printed on stdout and stderr.
#
#   scripts/test-wine-probe.sh WINDOWS_X86_BUILD_DIR
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 WINDOWS_X86_BUILD_DIR" >&2
  exit 2
fi
tlvkit=$(cd "$1" && pwd)/tlvkit.exe
# shellcheck source=scripts/lib/wine.sh
source "$(dirname "$0")/lib/wine.sh"

work=$(mktemp -d /tmp/tolva-probe-test.XXXXXX)
# shellcheck disable=SC2317  # called by the trap below
cleanup() {
  # Each probe stops its server; this catches a probe that was killed.
  wine_stop_servers_under "$work"
  rm -rf "$work"
}
trap cleanup EXIT
wine_drop_to_test_user "$work" "$work/home" "$work/tmp"
chmod 700 "$work"

failed=0
expect() {  # description, expected status, pattern of the reason, then WINE32_LOADER and the probe's arguments
  local description=$1 expected=$2 pattern=$3 loader=$4 status=0 reason
  shift 4
  reason=$(WINE32_LOADER=$loader wine_runs_32bit "$@") || status=$?
  if [ "$status" -eq "$expected" ] && grep -qE -- "$pattern" <<<"$reason"; then
    echo "ok    $description${reason:+ ($reason)}"
  else
    echo "FAIL  $description: status $status, expected $expected; reason '$reason' should match '$pattern'"
    failed=1
  fi
}

loader=$(wine32_loader)
if [ -n "$loader" ] && kernel=$("$loader" --version 2>&1); then
  expect "Wine's 32-bit loader runs here ($kernel): the probe, run as $wine_runner, runs the i686 tlvkit.exe" \
    0 '' "$loader" "$tlvkit" "$work/tmp"
else
  expect "the kernel refuses Wine's 32-bit loader here: the probe says so, the one reason to skip" \
    2 'Exec format error' "$loader" "$tlvkit" "$work/tmp"
fi

# A 32-bit ELF header for machine 0xBEEF, which no kernel executes.
{
  printf '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00'
  printf '\x02\x00\xef\xbe\x01\x00\x00\x00'
  head -c 28 /dev/zero
} >"$work/foreign-loader"
chmod 755 "$work/foreign-loader"
expect "a loader the kernel refuses to execute: skip" 2 'refuses.*Exec format error' "$work/foreign-loader" \
  "$tlvkit" "$work/tmp"
expect "no 32-bit loader: failure" 1 'not installed' "$work/no-such-loader" "$tlvkit" "$work/tmp"
if [ -n "$loader" ] && "$loader" --version >/dev/null 2>&1; then
  # A Wine whose wineboot fails: no prefix.
  real_wine_loader=$(declare -f wine_loader)
  # shellcheck disable=SC2317  # called by the probe
  wine_loader() { echo /bin/false; }
  expect "no prefix can be made: failure" 1 'prefix could not be made' "$loader" "$tlvkit" "$work/tmp"
  eval "$real_wine_loader"
  printf 'not a program\n' >"$work/not-a-program.exe"
  expect "Wine runs, the program does not: failure, with what Wine printed on stdout and stderr" \
    1 "tlvkit.exe, run as .*, printed '.+'.*stderr: " "$loader" "$work/not-a-program.exe" "$work/tmp"
fi

[ "$failed" -eq 0 ] && echo "the i686 probe decides as it should"
exit "$failed"
