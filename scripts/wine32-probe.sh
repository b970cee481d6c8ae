# Sourced by the scripts that run the shipped i686 build under Wine.
#
#   runs_32bit_code I686_TLVKIT_EXE SCRATCH_DIR [COMMAND_PREFIX...]
#
# Succeeds when Wine runs 32-bit programs here: the i686 tlvkit.exe, run in a
# fresh prefix under SCRATCH_DIR, must print the stored form of "12".
# Otherwise prints the reason on stdout and fails. The command prefix (setpriv
# and env, say) runs Wine as the user the caller runs it as. The kernel is
# asked first: without IA32 emulation (a kernel built without it, or booted
# with ia32_emulation=0) Wine's 32-bit loader is no program at all.
# shellcheck shell=bash

runs_32bit_code() {
  local tlvkit=$1 scratch=$2 loader=/usr/lib/wine/wine output prefix
  shift 2
  [ -x "$loader" ] || loader=$(command -v wine || true)
  # Byte 4 of an ELF header is its class: 1 for 32-bit.
  if [ -z "$loader" ] || [ "$(od -An -tu1 -j 4 -N 1 "$(readlink -f "$loader")" 2>/dev/null | tr -d ' ')" != 1 ]; then
    echo "Wine's 32-bit loader (wine32:i386) is not installed"
    return 1
  fi
  # Run by bash itself, which reports the kernel's refusal as it is (a
  # helper such as env would hand the file to sh instead).
  if ! output=$("$loader" --version 2>&1); then
    echo "the kernel does not run 32-bit programs ($loader: ${output##*: })"
    return 1
  fi
  prefix=$(mktemp -d "$scratch/probe-32bit.XXXXXX")
  output=$("$@" env WINEPREFIX="$prefix/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    timeout 300 "$loader" "$tlvkit" encode 12 2>/dev/null | tr -d '\r') || true
  "$@" env WINEPREFIX="$prefix/prefix" "$(dirname "$loader")/wineserver" -k 2>/dev/null || true
  rm -rf "$prefix"
  if [ "$output" != "8Z*%ZK" ]; then
    echo "Wine could not run the i686 tlvkit.exe in a fresh prefix (it printed '$output')"
    return 1
  fi
}
