#!/usr/bin/env bash
# Tests scripts/release.sh: an unsigned release, one signed with a throwaway
# self-signed certificate made here with openssl (the recipe of the README's
# "Releasing"), and an unsigned one again.
#   - the two unsigned releases are the same, folder and archive, byte for
#     byte (reproducible); the second compiles every object itself, whatever
#     the compiler cache holds;
#   - the release holds exactly the files it should, the archive exactly the
#     folder; README.txt, CHANGES.txt, LICENSE and MANIFEST-REFERENCE.txt have
#     CR LF line ends and lines under 100 characters; README.txt holds no
#     build or test detail and names exactly the files of deploy/ it ships;
#     SHA256SUMS covers every other file;
#   - the signature of tlvkit.exe verifies against that certificate
#     (osslsigncode verify), and SHA256SUMS matches the files; the applier
#     is not signed in either release (it carries no seal yet);
#   - the two releases, each built afresh, hold the same files byte for byte
#     once the signatures are removed again (reproducible builds);
#   - the signed i686 executables still pass scripts/check-windows-build.sh
#     (the applier signed here, for that check only);
#   - the x86_64 applier, signed with the same certificate and never sealed,
#     runs under Wine in a fresh prefix (as "tolvatest" when run as root):
#     /bogus ends with exit code 13, and a plain run refuses with 14 before
#     it reads anything (a signed applier must carry a seal).
#
#   scripts/test-release.sh WINDOWS_X64_BUILD_DIR
#
# It releases the committed HEAD from a scratch clone, since release.sh needs
# a tree without uncommitted changes and starts from an empty dist/: the tree
# it is run from may hold uncommitted work and keeps its dist/.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 WINDOWS_X64_BUILD_DIR" >&2
  exit 2
fi
windows_x64_dir=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/lib/wine.sh
source "$source_dir/scripts/lib/wine.sh"

work=$(mktemp -d /tmp/tolva-release-test.XXXXXX)
# shellcheck disable=SC2317  # called by the trap below
cleanup() {
  wine_stop_servers_under "$work/wine"
  rm -rf "$work"
}
trap cleanup EXIT
git clone -q "$source_dir" "$work/clone"
cd "$work/clone"
repo=$(pwd)
echo "== releasing the committed $(git rev-parse --short HEAD) from a scratch clone"

echo "== a throwaway code-signing certificate"
head -c 24 /dev/urandom | base64 >"$work/password"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Tolva release test" \
  -addext "extendedKeyUsage=codeSigning" -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -out "$work/signing.pfx" \
  -passout "file:$work/password"

echo "== unsigned release"
scripts/release.sh
version=$(find dist -mindepth 1 -maxdepth 1 -type d)
cp -a "$version" "$work/unsigned"
cp -a "$version.zip" "$work/unsigned.zip"
echo "== signed release"
scripts/release.sh --sign "$work/signing.pfx" --password-file "$work/password"
signed=$work/signed
cp -a "$version" "$signed"
echo "== unsigned release again, every object compiled afresh"
# The first two releases may take their objects from the compiler cache (the
# first from the preset build of the same sources); this one compiles all it
# ships, so the comparison below is of two independent builds.
CCACHE_DISABLE=1 scripts/release.sh >/dev/null

# Removing a signature leaves the PE checksum that signing computed and the
# zeros that aligned the signature: apart from those, the file must be the
# unsigned build.
same_but_signature() {  # signature removed, unsigned
  local size checksum file
  size=$(stat -c %s "$2")
  checksum=$(($(pe_header_offset "$2") + 24 + 64))
  for file in "$1" "$2"; do
    head -c "$size" "$file" >"$work/compared-${file##*/}"
    printf '\0\0\0\0' | dd of="$work/compared-${file##*/}" bs=1 seek="$checksum" conv=notrunc status=none
  done
  cmp -s "$work/compared-${1##*/}" "$work/compared-${2##*/}" &&
    [ -z "$(tail -c +$((size + 1)) "$1" | tr -d '\0')" ]
}

failed=0
fail() { echo "FAIL  $*"; failed=1; }
pass() { echo "ok    $*"; }

(cd "$signed" && sha256sum --quiet -c SHA256SUMS) && pass "SHA256SUMS matches the signed release" ||
  fail "SHA256SUMS does not match the signed release"
for pair in tlvkit.exe:tlvkit.exe; do
  exe=${pair%%:*} built=${pair#*:}
  if osslsigncode verify -CAfile "$work/cert.pem" -in "$signed/$exe" >"$work/verify-$exe.log" 2>&1; then
    pass "$exe: signature verifies against the test certificate"
  else
    cat "$work/verify-$exe.log"
    fail "$exe: signature does not verify"
  fi
  osslsigncode remove-signature -in "$signed/$exe" -out "$work/stripped-$exe" >/dev/null
  same_but_signature "$work/stripped-$exe" "$work/unsigned/$built" && pass "$exe: without its signature, identical to the unsigned build" ||
    fail "$exe: without its signature, differs from the unsigned build"
done
# Packages are built from the unsigned applier, whose seal resource build fills.
for file in tlvpatch.exe tlvkit README.txt MANIFEST-REFERENCE.txt CHANGES.txt LICENSE; do
  cmp -s "$signed/$file" "$work/unsigned/$file" && pass "$file: identical in both releases" ||
    fail "$file: differs between the releases"
done

echo "== two unsigned releases: the same bytes"
diff -r "$work/unsigned" "$version" >/dev/null && pass "the release folders are identical" ||
  fail "the release folders differ"
cmp -s "$work/unsigned.zip" "$version.zip" && pass "the archives are identical" ||
  fail "the archives differ: $(cmp "$work/unsigned.zip" "$version.zip" 2>&1)"

echo "== what the release holds"
expected=$(
  printf '%s\n' tlvpatch.exe tlvkit.exe tlvkit README.txt MANIFEST-REFERENCE.txt CHANGES.txt LICENSE SHA256SUMS
  git ls-files deploy
)
actual=$(cd "$version" && find . -type f -printf '%P\n')
[ "$(LC_ALL=C sort <<<"$actual")" = "$(LC_ALL=C sort <<<"$expected")" ] && pass "the folder holds exactly the release's files" ||
  fail "the folder's files differ from the release's: $(diff <(LC_ALL=C sort <<<"$expected") <(LC_ALL=C sort <<<"$actual") | grep '^[<>]' | tr '\n' ' ')"
mkdir -p "$work/unzipped"
unzip -q "$version.zip" -d "$work/unzipped"
diff -r "$version" "$work/unzipped/${version##*/}" >/dev/null && [ "$(ls "$work/unzipped")" = "${version##*/}" ] &&
  pass "the archive holds the folder and nothing else" || fail "the archive differs from the folder"
[ "$(wc -l <"$version/SHA256SUMS")" -eq $(($(wc -l <<<"$expected") - 1)) ] &&
  (cd "$version" && sha256sum --quiet -c SHA256SUMS) && pass "SHA256SUMS covers every other file" ||
  fail "SHA256SUMS does not cover every other file"
if problems=$(python3 - "$version" <<'PYTHON'
import os, re, sys
release = sys.argv[1]
problems = []
for name in ("README.txt", "CHANGES.txt", "LICENSE", "MANIFEST-REFERENCE.txt"):
    lines = open(os.path.join(release, name), "rb").read().split(b"\n")
    if lines[-1] != b"":
        problems.append(f"{name}: no line end at the end")
    for number, line in enumerate(lines[:-1], 1):
        if not line.endswith(b"\r") or b"\r" in line[:-1]:
            problems.append(f"{name}:{number}: not a CR LF line end")
        if len(line[:-1].decode("utf-8")) >= 100:
            problems.append(f"{name}:{number}: {len(line) - 1} characters")
readme = open(os.path.join(release, "README.txt"), encoding="utf-8").read()
# What only a developer of the applier would need. (Wine is not: an engineer
# without Windows tries the programs under it, section 6.2.)
for detail in re.findall(r"/tmp/|build/|scripts/|\.sh\b|cmake|CreateFileA|ReplaceFileA|ctest", readme):
    problems.append(f"README.txt: developer detail {detail!r}")
# The deploy files it describes are the ones shipped: each one named outside
# the role, the role by its folder.
shipped = set()
for folder, _, files in os.walk(os.path.join(release, "deploy")):
    for file in files:
        shipped.add(os.path.relpath(os.path.join(folder, file), release).replace("/", "\\"))
named = set(re.findall(r"deploy(?:\\[\w-]+(?:\.\w+)*)+", readme))
role = "deploy\\ansible\\roles\\tolva_patch"
for path in sorted(shipped):
    if not path.startswith(role + "\\") and path not in named:
        problems.append(f"README.txt does not name {path}")
for path in sorted(named):
    if path not in shipped and path != role and not any(s.startswith(path + "\\") for s in shipped):
        problems.append(f"README.txt names {path}, which the release does not hold")
print("\n".join(problems))
PYTHON
) && [ -z "$problems" ]; then
  pass "the texts: CR LF, lines under 100 characters; README.txt for users, naming exactly the deploy files"
else
  fail "the texts: $problems"
fi

echo "== the signed i686 executables pass the executable check"
mkdir -p "$work/x86"
osslsigncode sign -pkcs12 "$work/signing.pfx" -readpass "$work/password" -h sha256 -n "Tolva patch applier" \
  -in "$signed/tlvpatch.exe" -out "$work/x86/tlvpatch.exe" >/dev/null
cp "$signed/tlvkit.exe" "$work/x86/"
scripts/check-windows-build.sh "$work/x86" "$windows_x64_dir" || fail "the signed executables fail the executable check"

echo "== the signed x86_64 applier runs under Wine"
mkdir -p "$work/wine"
osslsigncode sign -pkcs12 "$work/signing.pfx" -readpass "$work/password" -h sha256 -n "Tolva patch applier" \
  -in "$windows_x64_dir/tlvpatch.exe" -out "$work/wine/tlvpatch.exe" >/dev/null
osslsigncode verify -CAfile "$work/cert.pem" -in "$work/wine/tlvpatch.exe" >/dev/null 2>&1 ||
  fail "the signed x86_64 applier does not verify"
chmod 755 "$work"
wine_drop_to_test_user "$work/wine" "$work/wine/home" "$work/wine/tmp"
errors=$(wine_make_prefix "$work/wine/prefix" 2>&1) ||
  fail "no Wine prefix could be made in $work/wine: $(tail -n 3 <<<"$errors" | tr '\n' ' ')"
code=0
as_wine_user WINEPREFIX="$work/wine/prefix" "${WINE_QUIET[@]}" "$(wine_loader)" "$work/wine/tlvpatch.exe" /bogus \
  >/dev/null 2>&1 || code=$?
[ "$code" -eq 13 ] && pass "signed tlvpatch.exe /bogus under Wine ends with exit code 13" ||
  fail "signed tlvpatch.exe /bogus under Wine ended with exit code $code, not 13"
code=0
as_wine_user WINEPREFIX="$work/wine/prefix" "${WINE_QUIET[@]}" "$(wine_loader)" "$work/wine/tlvpatch.exe" /Silent \
  >/dev/null 2>&1 || code=$?
wine_stop_server "$work/wine/prefix"
[ "$code" -eq 14 ] && pass "signed, unsealed tlvpatch.exe under Wine refuses with exit code 14" ||
  fail "signed, unsealed tlvpatch.exe under Wine ended with exit code $code, not 14"

[ "$failed" -eq 0 ] && echo "release test passed"
exit "$failed"
