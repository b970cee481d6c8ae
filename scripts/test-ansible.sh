#!/usr/bin/env bash
# Tests the Ansible playbook in deploy/ansible for real: ansible-lint, then the
# README's command, `ansible-playbook -i inventory.ini site.yml --ask-pass -e
# tolva_patch_package=...`, in a copy of deploy/ansible whose inventory.ini is
# the example with this machine for its hosts. The applier is the x86_64
# tlvpatch.exe under Wine in a fresh prefix holding an installation of
# HARBORSTONE V6.5 at patch level 2; the package of patch 3, made by tlvkit,
# lies in a folder whose name would end a PowerShell string and run a command.
# It checks the play's outcome on a fresh install (changed), a second run
# (unchanged), an applier that first finds another copy running (retried, then
# changed), a record of the wrong version (failed, with the exit code's
# meaning), package values that name no package (refused before anything
# runs), an inventory without hosts (failed, not skipped), and the role's one
# way of putting a value into PowerShell.
#
# What needs Windows does not run here: the role's staging (a new folder per
# run that only administrators and SYSTEM can open, win_copy into it, its
# removal) and PowerShell itself. The inventory turns the copy off and runs
# the applier under Wine instead.
#
#   scripts/test-ansible.sh NATIVE_BUILD_DIR WINDOWS_X64_BUILD_DIR
#
# As root, Wine and Ansible run as the unprivileged user "tolvatest", as in
# the end-to-end tests.
set -euo pipefail

# ---- the test itself, run as the user who runs Wine -------------------------

# Runs the README's command in the copied deploy/ansible with the package
# given, and prints the failure messages. Expected: "CHANGED FAILED".
play() {  # expected, package
  local expected=$1 package=$2 result status=0
  # --ask-pass as the README has it: without a terminal (setsid) it reads the
  # password from standard input, here none, which the local connection ignores.
  (cd "$work/ansible" && ANSIBLE_STDOUT_CALLBACK=json setsid -w \
    ansible-playbook -i inventory.ini site.yml --ask-pass -e "tolva_patch_package=$package") \
    </dev/null >"$work/play.json" 2>"$work/play.err" || status=$?
  result=$(python3 -c '
import json, sys
play = json.load(open(sys.argv[1]))
stats = play["stats"].get("localhost", {"changed": 0, "failures": 0})
messages = [host.get("msg", "") for p in play["plays"] for task in p["tasks"]
            for host in task["hosts"].values() if host.get("failed")]
print(stats["changed"], stats["failures"], "|".join(messages))' "$work/play.json")
  local counts
  counts=$(cut -d' ' -f1-2 <<<"$result")
  # ansible-playbook's own exit status must agree: 0 exactly when nothing failed.
  if [ "$counts" != "$expected" ] || { [ "${counts#* }" = 0 ] && [ "$status" -ne 0 ]; } ||
    { [ "${counts#* }" != 0 ] && [ "$status" -eq 0 ]; }; then
    echo "FAIL: expected changed/failed $expected, got $result (ansible-playbook exit status $status)" >&2
    cat "$work/play.err" >&2
    return 1
  fi
  [ -z "${result#* * }" ] || echo "${result#* * }"
}

# Whether the applier was started since the last question.
applier_ran() {
  [ -e "$work/ran" ] || return 1
  rm "$work/ran"
}

run_test() {  # work folder holding bin/tlvkit, bin/tlvpatch.exe and ansible/
  work=$1
  local tlvkit=$1/bin/tlvkit
  # shellcheck source=scripts/lib/wine.sh
  source "$work/bin/wine.sh"
  export WINEPREFIX=$work/prefix "${WINE_QUIET[@]}"
  wine=$(wine_loader)
  export work wine
  local drive_c=$WINEPREFIX/drive_c
  local package="$WINEPREFIX/drive_c/patches/P3'; Start-Process calc; '"

  # This process is already the user who runs Wine.
  wine_drop_to_test_user "$work" "$work/home" "$work/tmp"
  if ! wine_make_prefix "$WINEPREFIX" 2>"$work/wineboot.log"; then
    cat "$work/wineboot.log" >&2
    echo "FAIL: no Wine prefix could be made (above)" >&2
    return 1
  fi
  mkdir -p "$drive_c/Tolva" "$work/source"
  printf 'build 2\r\n' >"$drive_c/Tolva/tolva.exe"
  printf 'build 3\r\n' >"$work/source/tolva.exe"
  "$tlvkit" record "$drive_c/windows/Tolva.ini" --version 65 --platform x86 --pt 2 --edition standard --dir 'C:\Tolva'
  cat >"$work/source/patch.ini" <<'MANIFEST'
[INSTALL]
TARGET       = 0
MODULE_TYPE  = 0
MODULE_NM    = HARBORSTONE V6.5 Patch 3
MODULE_NM_E  = HARBORSTONE V6.5 Patch 3
VERSION      = 65
VERSION_DISP = V6.5
PTNO         = 3

[FILES]
file = 1, tolva.exe, tolva.exe, tolva.exe
MANIFEST
  "$tlvkit" build --applier "$work/bin/tlvpatch.exe" "$work/source/patch.ini" "$package" >/dev/null

  # The applier under Wine, from the package the variable names (quoted for
  # the shell that runs it here). With the file busy-once present it first
  # ends with 9, as when another copy runs.
  cat >"$work/apply.sh" <<'APPLY'
touch "$work/ran"
if [ -e "$work/busy-once" ]; then rm "$work/busy-once"; exit 9; fi
cd "$1" && "$wine" "$1/tlvpatch.exe" /Silent
APPLY
  # The reader's inventory: the example, with this machine for its hosts.
  local host="localhost ansible_connection=local ansible_python_interpreter=/usr/bin/python3"
  host+=" tolva_patch_copy=false tolva_patch_retry_delay=1"
  host+=" tolva_patch_command=\"bash $work/apply.sh {{ tolva_patch_package | quote }}\""
  awk -v host="$host" '/^pc-[0-9]+\.example\.net$/ { next } { print } /^\[tolva\]$/ { print host }' \
    "$work/ansible/inventory.example.ini" >"$work/ansible/inventory.ini"
  export ANSIBLE_LOCAL_TEMP=$work/tmp ANSIBLE_NOCOLOR=1

  echo "-- a fresh install at patch level 2: changed"
  play "1 0" "$package"
  cmp -s "$drive_c/Tolva/tolva.exe" "$work/source/tolva.exe" || { echo "FAIL: tolva.exe not replaced" >&2; return 1; }
  echo "-- the second run: unchanged"
  play "0 0" "$package"
  echo "-- another copy running at first (exit code 9): retried, then changed"
  "$tlvkit" record "$drive_c/windows/Tolva.ini" --pt 2
  touch "$work/busy-once"
  play "1 0" "$package"
  [ ! -e "$work/busy-once" ] || { echo "FAIL: the applier did not first find another copy running" >&2; return 1; }
  echo "-- a record of another version: failed"
  "$tlvkit" record "$drive_c/windows/Tolva.ini" --version 64 --pt 2
  local message
  message=$(play "0 1" "$package")
  echo "   $message"
  grep -q 'exit code 1: the installed version is not the one the patch is for' <<<"$message" ||
    { echo "FAIL: the failure does not give the exit code's meaning" >&2; return 1; }
  applier_ran || { echo "FAIL: the applier never ran" >&2; return 1; }

  echo "-- package values that name no package: refused before anything runs"
  mkdir -p "$work/not-a-package"
  local refused
  for refused in "" "P3'; Start-Process calc; '" "$work/not-a-package" "$package/tlvIni.ini"; do
    message=$(play "0 1" "$refused")
    grep -q 'tolva_patch_package must name a package folder' <<<"$message" ||
      { echo "FAIL: '$refused' was not refused with the reason: $message" >&2; return 1; }
    ! applier_ran || { echo "FAIL: the applier ran for the package '$refused'" >&2; return 1; }
  done
  echo "   refused: empty, a name with quotes, a folder without tlvIni.ini, a file"

  echo "-- an inventory without hosts in the group: failed, not skipped"
  mv "$work/ansible/inventory.ini" "$work/inventory.kept"
  message=$(play "0 1" "$package")
  grep -q 'No host in the group tolva' <<<"$message" || { echo "FAIL: no hosts: $message" >&2; return 1; }
  ! applier_ran || { echo "FAIL: the applier ran without an inventory" >&2; return 1; }
  mv "$work/inventory.kept" "$work/ansible/inventory.ini"

  echo "-- the role's PowerShell literal holds any text exactly"
  python3 - "$work/ansible/roles/tolva_patch/filter_plugins" <<'PYTHON'
import sys
sys.path.insert(0, sys.argv[1])
from powershell_text import powershell_literal
cases = [
    ("P3'; Start-Process calc; '", "'P3''; Start-Process calc; '''"),
    ("C:\\Temp\\$env:x `n $(calc)", "'C:\\Temp\\$env:x `n $(calc)'"),
    ("a\u2019; calc; \u2018b\u201a\u201b", "'a\u2019\u2019; calc; \u2018\u2018b\u201a\u201a\u201b\u201b'"),
]
for text, expected in cases:
    got = powershell_literal(text)
    if got != expected:
        sys.exit(f"FAIL: {text!r} gave {got!r}, not {expected!r}")
PYTHON
  wine_stop_server "$WINEPREFIX"
  echo "Ansible playbook: changed, unchanged, retried, failed and refused as expected."
}

if [ "${1:-}" = "--run-in" ]; then
  run_test "$2"
  exit $?
fi

# ---- preparation, as the caller ---------------------------------------------

if [ $# -ne 2 ]; then
  echo "usage: $0 NATIVE_BUILD_DIR WINDOWS_X64_BUILD_DIR" >&2
  exit 2
fi
native_dir=$(cd "$1" && pwd)
windows_dir=$(cd "$2" && pwd)
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib/wine.sh
source scripts/lib/wine.sh

echo "== ansible-lint deploy/ansible"
ansible-lint deploy/ansible

work=$(mktemp -d /tmp/tolva-ansible.XXXXXX)
# shellcheck disable=SC2317  # called by the trap below
cleanup() {
  # The test stops its wineserver; this catches one that failed part-way.
  wine_stop_servers_under "$work"
  [ -n "${TOLVA_KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/bin"
cp "$native_dir/tlvkit" "$windows_dir/tlvpatch.exe" scripts/test-ansible.sh scripts/lib/wine.sh "$work/bin/"
cp -r deploy/ansible "$work/ansible"
wine_drop_to_test_user "$work" "$work/home" "$work/tmp"
echo "== the role against localhost, the applier under Wine, as $wine_runner"
as_wine_user bash "$work/bin/test-ansible.sh" --run-in "$work"
