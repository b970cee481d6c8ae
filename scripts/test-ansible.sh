#!/usr/bin/env bash
# Tests the Ansible role in deploy/ansible for real: ansible-lint, then a
# playbook against localhost whose inventory runs the x86_64 tlvpatch.exe
# under Wine in a fresh prefix holding an installation of HARBORSTONE V6.5 at
# patch level 2, with the package of patch 3 made by tlvkit. It checks the
# play's outcome on a fresh install (changed), a second run (unchanged), an
# applier that first finds another copy running (retried, then changed) and a
# record of the wrong version (failed, with the exit code's meaning).
#
#   scripts/test-ansible.sh NATIVE_BUILD_DIR WINDOWS_X64_BUILD_DIR
#
# As root, Wine and Ansible run as the unprivileged user "tolvatest", as in
# the end-to-end tests.
set -euo pipefail

# ---- the test itself, run as the user who runs Wine -------------------------

play() {  # expected "changed failed", inventory extras...
  local expected=$1 work=$2 result
  shift 2
  ANSIBLE_STDOUT_CALLBACK=json ansible-playbook -i "$work/inventory.ini" "$@" "$work/test.yml" \
    >"$work/play.json" 2>"$work/play.err" || true
  result=$(python3 -c '
import json, sys
play = json.load(open(sys.argv[1]))
stats = play["stats"]["localhost"]
messages = [host.get("msg", "") for task in play["plays"][0]["tasks"] for host in task["hosts"].values() if host.get("failed")]
print(stats["changed"], stats["failures"], "|".join(messages))' "$work/play.json")
  if [ "${result%% *}" != "${expected%% *}" ] || [ "$(cut -d' ' -f2 <<<"$result")" != "${expected##* }" ]; then
    echo "FAIL: expected changed/failed $expected, got $result" >&2
    cat "$work/play.err" >&2
    return 1
  fi
  [ -z "${result#* * }" ] || echo "${result#* * }"
}

run_test() {  # work folder holding bin/tlvkit, bin/tlvpatch.exe and ansible/
  local work=$1 tlvkit=$1/bin/tlvkit
  # shellcheck source=scripts/lib/wine.sh
  source "$work/bin/wine.sh"
  export WINEPREFIX=$work/prefix "${WINE_QUIET[@]}"
  local wine
  wine=$(wine_loader)
  local drive_c=$WINEPREFIX/drive_c package=$WINEPREFIX/drive_c/patches/Patch3

  "$wine" wineboot -i >/dev/null 2>&1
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

  # The role runs the applier under Wine here, where on Windows it runs it
  # through PowerShell; the package is in place already.
  local command="cd '$package' && WINEPREFIX='$WINEPREFIX' '$wine' '$package/tlvpatch.exe' /Silent"
  printf '%s\n' "test -e '$work/retried' || { touch '$work/retried'; exit 9; }" "$command" >"$work/busy-once.sh"
  cat >"$work/inventory.ini" <<INVENTORY
[tolva]
localhost ansible_connection=local ansible_python_interpreter=/usr/bin/python3

[tolva:vars]
tolva_patch_copy=false
tolva_patch_retry_delay=1
tolva_patch_command="$command"
INVENTORY
  cat >"$work/test.yml" <<'PLAYBOOK'
---
- name: Apply the patch
  hosts: tolva
  gather_facts: false
  roles:
    - role: tolva_patch
PLAYBOOK
  export ANSIBLE_ROLES_PATH=$work/ansible/roles ANSIBLE_LOCAL_TEMP=$work/tmp ANSIBLE_NOCOLOR=1

  echo "-- a fresh install at patch level 2: changed"
  play "1 0" "$work"
  cmp -s "$drive_c/Tolva/tolva.exe" "$work/source/tolva.exe" || { echo "FAIL: tolva.exe not replaced" >&2; return 1; }
  echo "-- the second run: unchanged"
  play "0 0" "$work"
  echo "-- another copy running at first (exit code 9): retried, then changed"
  "$tlvkit" record "$drive_c/windows/Tolva.ini" --pt 2
  play "1 0" "$work" -e "tolva_patch_command='bash $work/busy-once.sh'"
  [ -e "$work/retried" ] || { echo "FAIL: the applier did not first find another copy running" >&2; return 1; }
  echo "-- a record of another version: failed"
  "$tlvkit" record "$drive_c/windows/Tolva.ini" --version 64 --pt 2
  local message
  message=$(play "0 1" "$work")
  echo "   $message"
  grep -q 'exit code 1: the installed version is not the one the patch is for' <<<"$message" ||
    { echo "FAIL: the failure does not give the exit code's meaning" >&2; return 1; }
  "$(wine_server "$wine")" -k 2>/dev/null || true
  echo "Ansible role: changed, unchanged, retried and failed as expected."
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
[ -n "${TOLVA_KEEP:-}" ] || trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"
cp "$native_dir/tlvkit" "$windows_dir/tlvpatch.exe" scripts/test-ansible.sh scripts/lib/wine.sh "$work/bin/"
cp -r deploy/ansible "$work/ansible"
wine_drop_to_test_user "$work" "$work/home" "$work/tmp"
echo "== the role against localhost, the applier under Wine, as $wine_runner"
as_wine_user bash "$work/bin/test-ansible.sh" --run-in "$work"
