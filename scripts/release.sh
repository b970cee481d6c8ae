#!/usr/bin/env bash
# Builds a release from the committed tree and writes it to
# dist/tolva-patch-VERSION/:
#   tlvpatch.exe            the shipped applier (i686), unsigned: packages are built
#                           from it and their own copy signed afterwards
#   tlvpatch-signed.exe     with --sign only: the same applier signed, for reference
#   tlvkit.exe              the patch authoring kit for Windows (i686)
#   tlvkit                  the patch authoring kit for Linux (x86_64)
#   README.txt              the README's sections for users and administrators
#   MANIFEST-REFERENCE.txt  the reference of tlvkit's package manifest
#   SHA256SUMS              the checksums of the files above
#
#   scripts/release.sh [--sign PFX --password-file FILE [--timestamp URL]]
#
# It refuses a tree with changes not committed. It builds from a copy of HEAD
# in a throwaway folder, so two runs on one commit give byte-identical
# unsigned files: the executables carry no link time stamp and no build
# folder, and every file gets the commit's time (SOURCE_DATE_EPOCH).
# With --sign, tlvkit.exe and a copy of the applier are Authenticode-signed with
# osslsigncode using the PKCS#12 file PFX, whose password is the first line of
# FILE; --timestamp adds a counter-signature from that RFC 3161 server.
set -euo pipefail

usage() {
  echo "usage: $0 [--sign PFX --password-file FILE [--timestamp URL]]" >&2
  exit 2
}

pfx= password_file= timestamp_url=
while [ $# -gt 0 ]; do
  case $1 in
    --sign) [ $# -ge 2 ] || usage; pfx=$(realpath "$2"); shift 2 ;;
    --password-file) [ $# -ge 2 ] || usage; password_file=$(realpath "$2"); shift 2 ;;
    --timestamp) [ $# -ge 2 ] || usage; timestamp_url=$2; shift 2 ;;
    *) usage ;;
  esac
done
if [ -n "$pfx" ] && [ -z "$password_file" ] || [ -z "$pfx" ] && [ -n "$password_file$timestamp_url" ]; then
  usage
fi

cd "$(dirname "$0")/.."
repo=$(pwd)

if [ -n "$(git status --porcelain --untracked-files=normal)" ]; then
  echo "release: the tree has changes that are not committed; commit or stash them first:" >&2
  git status --short >&2
  exit 1
fi
commit=$(git rev-parse HEAD)
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct HEAD)
export SOURCE_DATE_EPOCH

work=$(mktemp -d /tmp/tolva-release.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src"
git archive "$commit" | tar -x -C "$work/src"

build() {  # folder, build type, targets, extra configure options...
  local folder=$1 type=$2 targets=$3
  shift 3
  echo "== building $targets in $folder"
  cmake -S "$work/src" -B "$work/$folder" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
  # shellcheck disable=SC2086  # the targets are words
  cmake --build "$work/$folder" -j "$(nproc)" --target $targets >/dev/null
}
build windows-x86 MinSizeRel "tlvpatch tlvkit" -DCMAKE_TOOLCHAIN_FILE="$work/src/cmake/mingw-i686.cmake"
build native Release tlvkit

version=$(cat "$work/windows-x86/VERSION")
dist=$repo/dist/tolva-patch-$version
rm -rf "$dist"
mkdir -p "$dist"
cp "$work/windows-x86/tlvpatch.exe" "$work/windows-x86/tlvkit.exe" "$dist/"
cp "$work/native/tlvkit" "$dist/tlvkit"
strip --strip-all "$dist/tlvkit"

# Sections of README.md, each from its "## " or "### " heading to the next
# heading of the same or a higher level.
readme_sections() {  # heading...
  local heading
  for heading in "$@"; do
    awk -v wanted="$heading" '
      /^#+ / { level = index($0, " ") - 1
               if (printing && level <= start) printing = 0
               if (substr($0, level + 2) == wanted) { printing = 1; start = level } }
      printing { print }' "$work/src/README.md"
    echo
  done
}
{
  echo "Tolva patch applier $version"
  echo
  sed -n '3,/^## /{/^## /d;p}' "$work/src/README.md"
  readme_sections "Running it" "Deploying to many machines" "Making a patch"
} | sed 's/$/\r/' >"$dist/README.txt"
{
  echo "Tolva patch applier $version: the package manifest of tlvkit build"
  echo
  readme_sections "The manifest" "A worked example"
} | sed 's/$/\r/' >"$dist/MANIFEST-REFERENCE.txt"

# tlvpatch.exe stays unsigned: tlvkit build writes each package's seal into
# the package's copy, and that copy is what gets signed (a signature made
# before the seal is written would break). The signed copy is for reference.
shipped=(tlvpatch.exe tlvkit.exe tlvkit README.txt MANIFEST-REFERENCE.txt)
if [ -n "$pfx" ]; then
  cp "$dist/tlvpatch.exe" "$dist/tlvpatch-signed.exe"
  shipped+=(tlvpatch-signed.exe)
  for exe in tlvpatch-signed.exe tlvkit.exe; do
    echo "== signing $exe"
    options=(-pkcs12 "$pfx" -readpass "$password_file" -h sha256 -n "Tolva patch applier $version")
    [ -z "$timestamp_url" ] || options+=(-ts "$timestamp_url")
    osslsigncode sign "${options[@]}" -in "$dist/$exe" -out "$work/$exe.signed" >/dev/null
    mv "$work/$exe.signed" "$dist/$exe"
  done
fi

(cd "$dist" && sha256sum "${shipped[@]}" >SHA256SUMS)
chmod 644 "$dist"/*
chmod 755 "$dist/tlvkit"
touch -h -d "@$SOURCE_DATE_EPOCH" "$dist"/* "$dist"
echo "== release $version of $commit in ${dist#"$repo"/}"
cat "$dist/SHA256SUMS"
