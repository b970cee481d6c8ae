#!/usr/bin/env bash
# The main job, end to end, with one command on a fresh Debian machine: a
# patch package made by "tlvkit build" from a plain manifest is applied by the
# real tlvpatch.exe under Wine, and what it changed is printed.
#
#   scripts/demo.sh
#
# It installs what it needs (scripts/install-deps.sh) and builds only what it
# runs: the native tlvkit and the i686 tlvpatch.exe and tlvkit.exe (the
# latter asks whether this machine runs the shipped build); lays out, in a fresh Wine prefix, an installation of
# HARBORSTONE V6.5 at patch level 2 (its installation record, its files and a
# registry value); makes the package of patch 3 with tlvkit (one file stored
# raised by one, one copied plainly, one added, the registry value to quote);
# asks "tlvkit check" for the verdict; runs "tlvpatch.exe /Silent"; and prints
# the files before and after with their checksums (after: each marked
# changed, added or unchanged), the recorded level
# ("tlvkit show"), the registry value ("reg query ... /reg:32") and the exit
# code. The exit status is 0 when the applier applied the patch and every
# change is the one expected.
#
# As root, Wine runs as the unprivileged user "tolvatest" (created when
# missing), as in the end-to-end tests. The applier applied is the shipped
# i686 build. Only on a machine whose kernel refuses to execute 32-bit
# programs does the demonstration say so in one loud line and apply the
# x86_64 build instead (built then); anywhere else, an i686 build that cannot
# run fails the demonstration with the reason. The output of the
# installation and the build goes to a log, shown only when they fail.
# TOLVA_DEMO_KEEP=1 keeps the demonstration folder.
set -euo pipefail

# ---- the demonstration itself, run as the user who runs Wine ---------------

run_demo() {  # work folder holding bin/tlvkit and bin/tlvpatch.exe
  local work=$1
  local tlvkit=$work/bin/tlvkit
  # shellcheck source=scripts/lib/wine.sh
  source "$work/bin/wine.sh"
  export WINEPREFIX=$work/prefix "${WINE_QUIET[@]}"
  local wine
  wine=$(wine_loader)
  local drive_c=$WINEPREFIX/drive_c
  local install=$drive_c/Tolva
  local package=$drive_c/patches/HARBORSTONE-V65-Patch3
  local registry_key='HKEY_LOCAL_MACHINE\Software\Tolva\HARBORSTONE'

  echo "== a fresh Wine prefix in $WINEPREFIX"
  # This process is already the user who runs Wine.
  wine_drop_to_test_user "$work" "$work/home" "$work/tmp"
  if ! wine_make_prefix "$WINEPREFIX" 2>"$work/wineboot.log"; then
    cat "$work/wineboot.log" >&2
    echo "DEMO FAILED: no Wine prefix could be made (above)" >&2
    return 1
  fi

  echo "== the installation: HARBORSTONE V6.5, patch level 2, in C:\\Tolva"
  mkdir -p "$install/lib" "$install/doc"
  printf 'HARBORSTONE 6.5 program, build 2\r\n' >"$install/tolva.exe"
  printf 'HARBORSTONE 6.5 engine, build 2\r\n' >"$install/lib/engine.dll"
  printf 'HARBORSTONE 6.5\r\n' >"$install/readme.txt"
  "$tlvkit" record "$drive_c/windows/Tolva.ini" --version 65 --platform x86 --sp 1 --pt 2 \
    --edition standard --dir 'C:\Tolva'
  "$wine" reg add "$registry_key" /v Command /t REG_SZ /d 'C:\Tolva\tolva.exe /start' /f /reg:32 >/dev/null

  echo "== the patch: a manifest and its files, made into a package by tlvkit build"
  local source=$work/patch-source
  mkdir -p "$source/payload"
  printf 'HARBORSTONE 6.5 program, build 3\r\n' >"$source/payload/tolva.exe"
  printf 'HARBORSTONE 6.5 engine, build 3\r\n' >"$source/payload/engine.dll"
  printf 'Patch 3: the engine starts faster.\r\n' >"$source/payload/changes.txt"
  cat >"$source/patch.ini" <<'MANIFEST'
# Patch 3 for HARBORSTONE V6.5, standard edition.
[INSTALL]
TARGET       = 0
MODULE_TYPE  = 0
MODULE_NM    = HARBORSTONE V6.5 修正パッチ3
TITLE_NM     = HARBORSTONE 修正パッチ
MODULE_NM_E  = HARBORSTONE V6.5 Patch 3
TITLE_NM_E   = HARBORSTONE Patch
VERSION      = 65
VERSION_DISP = V6.5
PTNO         = 3

[FILES]
# mode, file on disk, name in SET\<platform>, destination below the installation
file = 1, payload/tolva.exe,   tolva.exe,   tolva.exe
file = 0, payload/engine.dll,  engine.dll,  lib\engine.dll
file = 0, payload/changes.txt, changes.txt, doc\changes.txt

[REGISTRY]
# action, root, key, value name, data (kept, unused)
registry = 0, HKEY_LOCAL_MACHINE, Software\Tolva\HARBORSTONE, Command, -

[PACKAGE]
platforms = x86
applier   = ../bin/tlvpatch.exe
MANIFEST
  echo "-- the patch's files (sha256):"
  (cd "$source/payload" && for file in *; do printf '  %s  %s\n' "$(sha256sum "$file" | cut -c1-16)" "$file"; done)
  "$tlvkit" build "$source/patch.ini" "$package"
  echo "-- the package's description, decoded:"
  "$tlvkit" show "$package"
  echo "-- tolva.exe is stored raised by one:"
  od -An -c -N 16 "$package/SET/x86/tolva.exe"

  echo
  echo "== before"
  show_state "$install" "$drive_c/windows/Tolva.ini" "$registry_key" "$tlvkit" "$wine"
  local before=$work/files-before
  file_sums "$install" >"$before"

  echo
  echo "== tlvkit check: what the applier will decide"
  local predicted=0
  "$tlvkit" check --language en "$package" "$drive_c/windows/Tolva.ini" || predicted=$?

  echo
  echo "== applying: tlvpatch.exe /Silent"
  local exit_code=0
  (cd "$package" && "$wine" 'C:\patches\HARBORSTONE-V65-Patch3\tlvpatch.exe' /Silent) || exit_code=$?
  echo "exit code: $exit_code (tlvkit check predicted $predicted)"

  echo
  echo "== after"
  show_state "$install" "$drive_c/windows/Tolva.ini" "$registry_key" "$tlvkit" "$wine" "$before"

  # What must have happened.
  local problems=()
  [ "$exit_code" -eq 0 ] || problems+=("the applier ended with $exit_code, not 0")
  [ "$predicted" -eq "$exit_code" ] || problems+=("tlvkit check predicted $predicted")
  cmp -s "$install/tolva.exe" "$source/payload/tolva.exe" || problems+=("tolva.exe was not decoded into place")
  cmp -s "$install/lib/engine.dll" "$source/payload/engine.dll" || problems+=("lib\\engine.dll was not replaced")
  cmp -s "$install/doc/changes.txt" "$source/payload/changes.txt" || problems+=("doc\\changes.txt was not added")
  local marks expected_marks
  marks=$(file_marks "$before" "$install" | awk '{print $2, $3}')
  expected_marks=$(printf '%s\n' 'added doc/changes.txt' 'changed lib/engine.dll' 'unchanged readme.txt' \
    'changed tolva.exe')
  [ "$marks" = "$expected_marks" ] || problems+=("the files changed otherwise: $(echo "$marks" | tr '\n' ';')")
  "$tlvkit" show "$drive_c/windows/Tolva.ini" | grep -q '  PTNO *= 3$' || problems+=("PTNO is not 3")
  "$wine" reg query "$registry_key" /v Command /reg:32 2>/dev/null | grep -q '"C:\\Tolva\\tolva.exe /start"' ||
    problems+=("the registry value was not quoted")
  wine_stop_server "$WINEPREFIX"

  echo
  if [ ${#problems[@]} -ne 0 ]; then
    printf 'DEMO FAILED: %s\n' "${problems[@]}"
    return 1
  fi
  echo "Demo passed: patch 3 applied (exit code 0), files replaced, registry value quoted, PTNO recorded as 3."
}

file_sums() {  # folder: "<first 16 hex digits of its sha256> <path>" for each file, sorted
  (cd "$1" && find . -type f | LC_ALL=C sort | sed 's|^\./||' | while read -r file; do
    printf '%s %s\n' "$(sha256sum "$file" | cut -c1-16)" "$file"
  done)
}

file_marks() {  # the sums before, folder: each file now, marked changed, added or unchanged
  file_sums "$2" | awk 'NR == FNR { before[substr($0, 18)] = $1; next }
    { name = substr($0, 18)
      mark = !(name in before) ? "added" : before[name] == $1 ? "unchanged" : "changed"
      printf "%s %-9s %s\n", $1, mark, name }' "$1" -
}

show_state() {  # installation folder, record, registry key, tlvkit, wine[, the file sums before]
  if [ -n "${6:-}" ]; then
    echo "-- files of C:\\Tolva (sha256), each changed, added or unchanged:"
    file_marks "$6" "$1" | sed 's/^/  /'
  else
    echo "-- files of C:\\Tolva (sha256):"
    file_sums "$1" | sed 's/^/  /'
  fi
  echo "-- installation record (tlvkit show):"
  "$4" show "$2" | sed 's/^/  /'
  echo "-- registry value (reg query /reg:32):"
  "$5" reg query "$3" /v Command /reg:32 2>/dev/null | tr -d '\r' | grep Command | sed 's/^ */  /'
}

if [ "${1:-}" = "--run-in" ]; then
  run_demo "$2"
  exit $?
fi

# ---- preparation, as the caller ---------------------------------------------

cd "$(dirname "$0")/.."
repo=$(pwd)
# shellcheck source=scripts/lib/wine.sh
source "$repo/scripts/lib/wine.sh"

work=$(mktemp -d /tmp/tolva-demo.XXXXXX)
# shellcheck disable=SC2317  # called by the trap below
cleanup() {
  # The demonstration stops its wineserver; this catches one that failed part-way.
  wine_stop_servers_under "$work"
  [ "${TOLVA_DEMO_KEEP:-}" = 1 ] || rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/bin"
build_log=$work/build.log
# Only what the demonstration runs: not the tests, benchmarks or test tools.
build() {  # preset, targets...
  local preset=$1
  shift
  cmake --preset "$preset" >/dev/null && cmake --build "build/$preset" -j "$(nproc)" --target "$@"
}
# shellcheck source=scripts/lib/compiler-cache.sh
source "$repo/scripts/lib/compiler-cache.sh"
use_compiler_cache "$repo"
echo "== installing what is missing and building (log: $build_log)"
if ! { scripts/install-deps.sh && build native tlvkit && build windows-x86 tlvpatch tlvkit; } >"$build_log" 2>&1; then
  cat "$build_log"
  echo "DEMO FAILED: the installation or the build failed (above)" >&2
  exit 1
fi
# The build folders may lie where the demo's user cannot read.
cp "$repo/build/native/tlvkit" "$repo/scripts/demo.sh" "$repo/scripts/lib/wine.sh" "$work/bin/"
cp "$repo/build/windows-x86/tlvkit.exe" "$work/bin/tlvkit-i686.exe"
wine_drop_to_test_user "$work" "$work/home" "$work/tmp"

# The shipped build; only a kernel that refuses 32-bit programs excuses another.
probe_status=0
reason=$(wine_runs_32bit "$work/bin/tlvkit-i686.exe" "$work/tmp") || probe_status=$?
case "$probe_status" in
  0)
    echo "== applying the shipped i686 build of tlvpatch.exe"
    cp "$repo/build/windows-x86/tlvpatch.exe" "$work/bin/"
    ;;
  2)
    echo "!!!!!!!!!! NOT THE SHIPPED BUILD: $reason; applying the x86_64 build of tlvpatch.exe !!!!!!!!!!"
    if ! build windows-x64 tlvpatch >>"$build_log" 2>&1; then
      cat "$build_log"
      echo "DEMO FAILED: the x86_64 build failed (above)" >&2
      exit 1
    fi
    cp "$repo/build/windows-x64/tlvpatch.exe" "$work/bin/"
    ;;
  *)
    echo "DEMO FAILED: the shipped i686 build cannot run here: $reason" >&2
    exit 1
    ;;
esac
[ "$(id -u)" -ne 0 ] || chown -R "$WINE_TEST_USER:" "$work"

echo "== running the demonstration as $wine_runner in $work"
status=0
as_wine_user bash "$work/bin/demo.sh" --run-in "$work" || status=$?
exit "$status"
