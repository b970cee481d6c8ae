#!/usr/bin/env bash
# Installs, from Debian's packages, everything the build and the tests need.
# Safe to run again: only missing packages are fetched.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  # The compiler cache: the suite builds the same sources more than once
  # (scripts/lib/compiler-cache.sh)
  ccache
  googletest libgtest-dev libgmock-dev
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
  wine wine64 xvfb xauth x11-utils icoutils
  # the locales that select Wine's interface languages (scripts/run-e2e.sh
  # generates them; here they come with the one package list update)
  locales
  # the benchmarks (scripts/bench.sh): Google Benchmark, and /usr/bin/time for peak memory
  libbenchmark-dev time
  # tlvkit's command line (header-only)
  libcli11-dev
  # SHA-256 of package seals: tlvkit on Linux and the test double use libcrypto
  libssl-dev
  # Sanitizer and fuzzing builds: clang, its runtimes (libFuzzer, ASan, UBSan)
  # and llvm-symbolizer for readable reports.
  clang libclang-rt-14-dev llvm
  # Releases: Authenticode signing, and the throwaway certificate of its test
  osslsigncode openssl
  # The release archive (zip) and its test (unzip)
  zip unzip
  # The Ansible role in deploy/ansible and its lint
  ansible ansible-lint
  # tlvkit's tests read `show --json` back with Python's json module
  python3
)

# The shipped applier is a 32-bit program: Wine runs it only with its 32-bit
# loader, which comes from the i386 architecture.
packages+=(wine32:i386)

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo_cmd[@]}" dpkg --add-architecture i386
fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
