#!/usr/bin/env bash
# Runs the end-to-end tests under Wine, on a virtual X display, as an
# unprivileged user (Wine run as root overwrites read-only files, which
# Windows refuses, so root would hide real faults): one suite, once for each
# Windows build, the shipped i686 build first, then the x86_64 one.
#
#   scripts/run-e2e.sh [--only BUILD] NATIVE_BUILD_DIR WINDOWS_X86_BUILD_DIR WINDOWS_X64_BUILD_DIR [gtest options...]
#   scripts/run-e2e.sh --only x86_64 NATIVE_BUILD_DIR WINDOWS_X64_BUILD_DIR [gtest options...]
#
# --only BUILD (i686 or x86_64; --only=BUILD; anywhere among the arguments)
# runs that build alone, for a quick check of one build's Windows layer; the
# i686 build's folder may then be left out (the x86_64 one never, as it holds
# the test tools). An i686 build asked for by name that cannot run here fails,
# whatever the reason. Without it, both builds run.
#
# Each run uses that build's tlvpatch.exe, tlvkit.exe and platform_probe.exe
# (with the DLL it finds planted beside it), so that each build's own Windows
# layer is checked; the other test tools (boxpeek.exe, fake_product.exe,
# launcher.exe, file_holder.exe, deny_key_access.exe, profile_probe.exe) are
# the x86_64 ones in both runs. The i686 run is skipped, in one loud line,
# only on a machine whose kernel refuses to execute 32-bit programs (built
# without IA32 emulation, or booted with ia32_emulation=0); wherever Wine's
# 32-bit loader runs, any failure to run the i686 build fails the suite with
# its reason. The suite also runs the .cmd scripts of deploy/ (copied beside
# the programs) under Wine's cmd.exe.
#
# As root it installs what is missing (Wine, Xvfb, the locales that select
# the interface languages), creates the user "tolvatest" and runs the suite as
# that user from a copy of the programs under /tmp, since the build folders
# may lie where that user cannot read. Any other user runs the suite as
# itself. The exit status is non-zero when a run failed. The tally and time
# of each run are printed at the end. TOLVA_E2E_SHARDS=N runs each build's
# suite as N processes side by side, each on its share of the tests in Wine
# prefixes of its own.
set -euo pipefail

usage() {
  echo "usage: $0 [--only i686|x86_64] NATIVE_BUILD_DIR WINDOWS_X86_BUILD_DIR WINDOWS_X64_BUILD_DIR [gtest options...]" >&2
  echo "       $0 --only x86_64 NATIVE_BUILD_DIR WINDOWS_X64_BUILD_DIR [gtest options...]" >&2
  exit 2
}
# --only is taken out wherever it stands; the rest keeps its order.
only=''
arguments=()
while [ $# -gt 0 ]; do
  case "$1" in
    --only) [ $# -ge 2 ] || usage; only=$2; shift 2 ;;
    --only=*) only=${1#--only=}; shift ;;
    *) arguments+=("$1"); shift ;;
  esac
done
case "$only" in
  '' | i686 | x86_64) ;;
  *) echo "--only takes i686 or x86_64, not '$only'" >&2; usage ;;
esac
set -- "${arguments[@]}"
[ $# -ge 2 ] || usage
native_dir=$(cd "$1" && pwd)
shift
windows_dirs=()
while [ $# -gt 0 ] && [ "${1#-}" = "$1" ] && [ -d "$1" ]; do
  windows_dirs+=("$(cd "$1" && pwd)")
  shift
done
# The x86_64 build alone may come without the i686 one.
if [ ${#windows_dirs[@]} -ne 2 ] && { [ "$only" != x86_64 ] || [ ${#windows_dirs[@]} -ne 1 ]; }; then
  usage
fi

# shellcheck source=scripts/lib/wine.sh
source "$(dirname "$0")/lib/wine.sh"

packages=(wine wine64 xvfb xauth locales)
# Wine takes the interface language from the locale: 1041, 1033 and 2057.
locales=(ja_JP en_US en_GB)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_missing_packages() {
  local missing=() package
  for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "== installing ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

has_locale() {
  locale -a 2>/dev/null | tr '[:upper:]' '[:lower:]' | grep -qx "$(echo "$1.utf8" | tr '[:upper:]' '[:lower:]')"
}

generate_missing_locales() {
  local name
  for name in "${locales[@]}"; do
    has_locale "$name" && continue
    echo "== generating locale $name.UTF-8"
    # localedef reports warnings with a non-zero status; the check below is
    # what counts.
    local aliases=()
    [ -f /usr/share/locale/locale.alias ] && aliases=(-A /usr/share/locale/locale.alias)
    as_root localedef -i "$name" -c -f UTF-8 "${aliases[@]}" "$name.UTF-8" || true
    if ! has_locale "$name"; then
      echo "locale $name.UTF-8 could not be generated" >&2
      exit 1
    fi
  done
}

find_program() {  # folder, file name
  local found
  found=$(find "$1" -maxdepth 3 -type f -name "$2" -print -quit)
  if [ -z "$found" ]; then
    echo "$2 not found under $1: build it first" >&2
    exit 1
  fi
  echo "$found"
}

install_missing_packages
generate_missing_locales

e2e_binary=$(find_program "$native_dir" e2e_tests)
# The native patch authoring kit, which the tests of tlvkit run beside the applier.
tlvkit_binary=$(find_program "$native_dir" tlvkit)
x86_dir=''
x64_dir=''
for dir in "${windows_dirs[@]}"; do
  case "$(pe_machine "$(find_program "$dir" tlvpatch.exe)")" in
    i686) x86_dir=$dir ;;
    x86_64) x64_dir=$dir ;;
    *) echo "$dir/tlvpatch.exe is neither an i686 nor an x86_64 program" >&2; exit 1 ;;
  esac
done
if [ -z "$x64_dir" ] || { [ -z "$x86_dir" ] && [ "$only" != x86_64 ]; }; then
  if [ "$only" = x86_64 ]; then echo "give the x86_64 build" >&2; else echo "give one i686 and one x86_64 build" >&2; fi
  exit 1
fi
# Each build's own; the DLL is the one platform_probe.exe finds planted beside it.
own_programs=(tlvpatch.exe tlvkit.exe platform_probe.exe tolva_planted.dll tlvpatch_stoppable.exe)
tools=()
for program in boxpeek.exe fake_product.exe launcher.exe file_holder.exe deny_key_access.exe profile_probe.exe; do
  tools+=("$(find_program "$x64_dir" "$program")")
done

# A folder the test user owns: the programs, its home and its temporary files.
work_dir=$(mktemp -d /tmp/tolva-e2e.XXXXXX)
# shellcheck disable=SC2317  # called by the trap below
cleanup() {
  # The suite ends its own wineservers; this catches a suite that was killed.
  wine_stop_servers_under "$work_dir/tmp"
  xvfb_stop
  rm -rf "$work_dir"
}
trap cleanup EXIT

# One folder of programs per build: its own applier and kit, the same tools.
builds=()
for build in i686 x86_64; do
  [ -z "$only" ] || [ "$build" = "$only" ] || continue
  dir=$x64_dir
  [ "$build" = x86_64 ] || dir=$x86_dir
  mkdir -p "$work_dir/bin-$build"
  cp "$e2e_binary" "$tlvkit_binary" "${tools[@]}" "$work_dir/bin-$build/"
  for program in "${own_programs[@]}"; do
    cp "$(find_program "$dir" "$program")" "$work_dir/bin-$build/"
  done
  builds+=("$build")
done
# The deployment scripts that the suite runs under Wine's cmd.exe.
cp -r "$(dirname "$0")/../deploy" "$work_dir/deploy"
wine_drop_to_test_user "$work_dir" "$work_dir/home" "$work_dir/tmp"
chmod 700 "$work_dir"

echo "== starting Xvfb"
xvfb_start "$work_dir" || exit 1
display=$xvfb_display
echo "== Xvfb on display $display; running the end-to-end tests as $wine_runner"

probe_status=0
if [ "$only" = x86_64 ]; then
  echo "== the x86_64 build only, as asked (--only x86_64)"
else
  reason=$(wine_runs_32bit "$work_dir/bin-i686/tlvkit.exe" "$work_dir/tmp") || probe_status=$?
fi
case "$probe_status" in
  0) ;;
  2)
    if [ "$only" = i686 ]; then
      echo "FAILED: the i686 build was asked for (--only i686) and cannot run here: $reason" >&2
      exit 1
    fi
    echo "!!!!!!!!!! THE SHIPPED i686 BUILD IS NOT TESTED: $reason; running the x86_64 build only !!!!!!!!!!"
    builds=(x86_64)
    ;;
  *)
    echo "FAILED: the shipped i686 build was not tested, and only a kernel that refuses 32-bit programs excuses that: $reason" >&2
    exit 1
    ;;
esac

# The differential test's choices (TOLVA_DIFFERENTIAL_SEED, _CASES, _CASE,
# _WORKERS) reach the suite; the test user's environment is otherwise clean.
differential_settings=()
while IFS= read -r setting; do
  differential_settings+=("$setting")
done < <(env | grep -E '^TOLVA_DIFFERENTIAL_[A-Z]+=[0-9]+$' || true)

# The suite runs as TOLVA_E2E_SHARDS processes side by side (default 1),
# each on its share of the tests (GoogleTest's sharding) and in Wine prefixes
# of its own: much of a run is Wine waiting (for a product to close, for a
# box), which one process leaves the cores idle through.
shards=${TOLVA_E2E_SHARDS:-1}
if ! [[ "$shards" =~ ^[1-9][0-9]*$ ]]; then
  echo "TOLVA_E2E_SHARDS must be a whole number of processes, not '$shards'" >&2
  exit 2
fi

# One shard of one build's run; its output goes to FOLDER/log-BUILD-SHARD,
# shown as it comes (marked with the shard when there are several), and a
# failed run's status to FOLDER/status-BUILD-SHARD.
run_shard() {  # build, shard index, gtest options...
  local build=$1 shard=$2 mark=''
  shift 2
  [ "$shards" -eq 1 ] || mark="[$build $((shard + 1))/$shards] "
  {
    as_wine_user DISPLAY="$display" TOLVA_E2E_BIN_DIR="$work_dir/bin-$build" TOLVA_E2E_REQUIRE=1 \
      TOLVA_E2E_DEPLOY_DIR="$work_dir/deploy" "${differential_settings[@]}" \
      GTEST_TOTAL_SHARDS="$shards" GTEST_SHARD_INDEX="$shard" \
      timeout --kill-after=30 3600 "$work_dir/bin-$build/$(basename "$e2e_binary")" "$@" ||
      echo $? >"$work_dir/status-$build-$shard"
  } | tee "$work_dir/log-$build-$shard" | sed -u "s|^|$mark|"
}

status=0
timings=()
for build in "${builds[@]}"; do
  echo "== the $build build: tlvpatch.exe and tlvkit.exe of $([ "$build" = i686 ] && echo "$x86_dir" || echo "$x64_dir")"
  started=$(date +%s)
  # Waited for by their ids: Xvfb is a child of this shell too.
  shard_pids=()
  for ((shard = 0; shard < shards; shard++)); do
    run_shard "$build" "$shard" "$@" &
    shard_pids+=($!)
  done
  wait "${shard_pids[@]}"
  # The first failed shard's status; none written, all passed.
  run_status=0
  for file in "$work_dir/status-$build"-*; do
    [ -f "$file" ] && run_status=$(cat "$file") && break
  done
  seconds=$(($(date +%s) - started))
  # gtest's own tally, summed over the shards: tests run, passed, skipped, failed.
  tally=$(awk '
    /^\[==========\] [0-9]+ tests? from .* ran/ { ran += $2 }
    /^\[  PASSED  \] [0-9]+ test/ { passed += $4 }
    /^\[  SKIPPED \] [0-9]+ tests?, listed below/ { skipped += $4 }
    /^\[  FAILED  \] [0-9]+ tests?, listed below/ { failed += $4 }
    END { printf "%d run, %d passed, %d skipped, %d failed", ran, passed, skipped, failed }' "$work_dir/log-$build"-*)
  timings+=("$(printf '%-7s %5d s  %-9s %s' "$build" "$seconds" \
    "$([ "$run_status" -eq 0 ] && echo passed || echo "FAILED ($run_status)")" "$tally")")
  [ "$run_status" -eq 0 ] || status=$run_status
done

echo "== end-to-end suite, time and tally per build"
printf '   %s\n' "${timings[@]}"
exit "$status"
