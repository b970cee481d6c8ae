#!/usr/bin/env bash
# Builds a release from the committed tree: the folder dist/tolva-patch-VERSION/
# and the same folder as dist/tolva-patch-VERSION.zip, holding
#   tlvpatch.exe            the shipped applier (i686), unsigned: packages are built
#                           from it and their own copy signed afterwards
#   tlvkit.exe              the patch authoring kit for Windows (i686)
#   tlvkit                  the patch authoring kit for Linux (x86_64)
#   README.txt              for administrators and packaging engineers
#                           (resources/release/README.txt)
#   MANIFEST-REFERENCE.txt  the manifest reference and template of that tlvkit
#   CHANGES.txt             the release notes (resources/release/CHANGES.txt)
#   LICENSE
#   SHA256SUMS              the checksums of every other file
#   deploy/                 the detection and install scripts, the start-up
#                           script and the Ansible playbook (deploy/)
# The texts get CR LF line ends, as Windows tools expect.
#
#   scripts/release.sh [--sign PFX --password-file FILE [--timestamp URL]]
#
# It refuses a tree with changes not committed. It builds from a copy of HEAD
# in a throwaway folder, so two runs on one commit give byte-identical
# unsigned files and archive: the executables carry no link time stamp and no
# build folder, every file gets the commit's time (SOURCE_DATE_EPOCH), and the
# archive lists the files in one order, without owners or extra time stamps.
# With --sign, tlvkit.exe is Authenticode-signed with osslsigncode using the
# PKCS#12 file PFX, whose password is the first line of FILE; --timestamp adds
# a counter-signature from that RFC 3161 server. The applier is never signed
# here: it carries no seal yet, and a signed applier without one refuses to run.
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

# The build folders lie in the copy's build/, as the presets' lie in the
# tree's: with the compiler cache, the shipped configuration compiles only
# what the preset build of the same sources has not.
# shellcheck source=scripts/lib/compiler-cache.sh
source "$repo/scripts/lib/compiler-cache.sh"
use_compiler_cache "$work/src"
built=$work/src/build
build() {  # folder, build type, targets, extra configure options...
  local folder=$1 type=$2 targets=$3
  shift 3
  echo "== building $targets in $folder"
  cmake -S "$work/src" -B "$built/$folder" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
  # shellcheck disable=SC2086  # the targets are words
  cmake --build "$built/$folder" -j "$(nproc)" --target $targets >/dev/null
}
build windows-x86 MinSizeRel "tlvpatch tlvkit" -DCMAKE_TOOLCHAIN_FILE="$work/src/cmake/mingw-i686.cmake"
build native Release tlvkit

version=$(cat "$built/windows-x86/VERSION")
name=tolva-patch-$version
dist=$repo/dist/$name
rm -rf "$dist" "$dist.zip"
mkdir -p "$dist"
cp "$built/windows-x86/tlvpatch.exe" "$built/windows-x86/tlvkit.exe" "$dist/"
cp "$built/native/tlvkit" "$dist/tlvkit"
strip --strip-all "$dist/tlvkit"

crlf() { sed 's/\r*$/\r/'; }
# Lines of 100 characters or more folded at blanks; the rest of a line keeps
# to the column where its text (or the text after a first column) starts, or
# stays a comment.
under_100_columns() {
  python3 -c '
import re, sys, textwrap
for line in sys.stdin.read().splitlines():
    if len(line) < 100:
        print(line)
        continue
    first_column = re.match(r"\s*\S(?:\S| (?! ))*\s{2,}", line) or re.match(r"\s*", line)
    indent = " " * len(first_column.group(0))
    if line.startswith("#"):  # a comment of the template stays one
        indent = "# "
    print("\n".join(textwrap.wrap(line, 99, subsequent_indent=indent, break_on_hyphens=False)))
'
}
sed "s/@VERSION@/$version/" "$work/src/resources/release/README.txt" | crlf >"$dist/README.txt"
crlf <"$work/src/resources/release/CHANGES.txt" >"$dist/CHANGES.txt"
crlf <"$work/src/LICENSE" >"$dist/LICENSE"
# The reference and the template that the shipped tlvkit itself prints.
"$built/native/tlvkit" init "$work/template.ini" >/dev/null
{
  echo "Tolva patch applier $version: the package manifest of tlvkit build"
  echo
  "$built/native/tlvkit" build --help
  echo
  echo "A commented manifest to start from, as 'tlvkit init MANIFEST' writes it:"
  echo
  cat "$work/template.ini"
} | under_100_columns | crlf >"$dist/MANIFEST-REFERENCE.txt"
cp -r "$work/src/deploy" "$dist/deploy"

# tlvpatch.exe stays unsigned: tlvkit build writes each package's seal into
# the package's copy, and that copy is what gets signed (a signature made
# before the seal is written would break, and a signed applier without a seal
# refuses to run, so a signed copy here would be of no use to anyone).
if [ -n "$pfx" ]; then
  echo "== signing tlvkit.exe"
  options=(-pkcs12 "$pfx" -readpass "$password_file" -h sha256 -n "Tolva patch authoring kit $version")
  [ -z "$timestamp_url" ] || options+=(-ts "$timestamp_url")
  osslsigncode sign "${options[@]}" -in "$dist/tlvkit.exe" -out "$work/tlvkit.exe.signed" >/dev/null
  mv "$work/tlvkit.exe.signed" "$dist/tlvkit.exe"
fi

(cd "$dist" && find . -type f ! -name SHA256SUMS -printf '%P\n' | LC_ALL=C sort | xargs -d '\n' sha256sum >SHA256SUMS)
# The archive stores these modes; none depends on the umask of the run.
find "$dist" -type d -exec chmod 755 {} +
find "$dist" -type f -exec chmod 644 {} +
chmod 755 "$dist/tlvkit"
find "$dist" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
# zip takes local time: in UTC the stored times are the commit's. -X leaves
# out owners and extra time stamps, -D the folder entries.
(cd "$repo/dist" && find "$name" -type f | LC_ALL=C sort | TZ=UTC zip -q -X -D "$dist.zip" -@)
touch -d "@$SOURCE_DATE_EPOCH" "$dist.zip"
echo "== release $version of $commit in ${dist#"$repo"/} and ${dist#"$repo"/}.zip"
cat "$dist/SHA256SUMS"
sha256sum "$dist.zip" | sed "s| $repo/| |"
