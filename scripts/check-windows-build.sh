#!/usr/bin/env bash
# Checks the shipped tlvpatch.exe (i686) without running it:
#   - a PE32 image (not PE32+) for the i386 machine, GUI subsystem;
#   - no MinGW runtime DLL among its imports (it must run alone), and, in both
#     builds, no DLL at all but the Windows system DLLs of ALLOWED_DLLS;
#   - the manifest (resource 24/1) asks for requireAdministrator, and
#     tlvkit.exe's (both builds) for asInvoker;
#   - the English (0x0009) and Japanese (0x0411) string tables hold every
#     message id of resources/message_texts.h;
#   - its string tables are byte-identical to those of the x86_64 build, so
#     the texts that the end-to-end tests read from the x86_64 build under
#     Wine are the texts that ship;
#   - tlvpatch.exe and tlvkit.exe of both builds are Terminal Server aware (on
#     a Remote Desktop session host a program without the flag may be given a
#     per-user Windows directory, without the installation record), take
#     ASLR (with their relocations kept) and NX, and the x86_64 ones
#     high-entropy ASLR.
#
#   scripts/check-windows-build.sh BUILD_DIR_X86 BUILD_DIR_X64
#
# Installs the tools it lacks from Debian's packages. Prints one line per
# check and exits non-zero when any check fails.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_DIR_X86 BUILD_DIR_X64" >&2
  exit 2
fi
source_dir=$(cd "$(dirname "$0")/.." && pwd)
x86_exe=$1/tlvpatch.exe
x64_exe=$2/tlvpatch.exe

# ---- tools -------------------------------------------------------------------

objdump=i686-w64-mingw32-objdump
objdump_x64=x86_64-w64-mingw32-objdump
declare -A package_of=(
  [wrestool]=icoutils
  [$objdump]=binutils-mingw-w64-i686
  [$objdump_x64]=binutils-mingw-w64-x86-64
  [od]=coreutils
  [cmp]=diffutils
)

install_missing_tools() {
  local missing=() tool
  for tool in "${!package_of[@]}"; do
    command -v "$tool" >/dev/null 2>&1 || missing+=("${package_of[$tool]}")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "== installing ${missing[*]}"
  local as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

install_missing_tools

# ---- reading the image -------------------------------------------------------

# pe_number (a little-endian number at an offset), pe_header_offset.
# shellcheck source=scripts/lib/wine.sh
source "$source_dir/scripts/lib/wine.sh"

# Raw bytes of one resource; empty output when there is none.
resource_bytes() {  # file type name language
  wrestool -x --raw --type="$2" --name="$3" --language="$4" "$1" 2>/dev/null
}

# "NAME LANGUAGE" of every string-table block, one per line, sorted.
string_blocks() {  # file
  wrestool -l --type=6 "$1" 2>/dev/null |
    sed -n 's/.*--name=\([0-9]*\) --language=\([0-9]*\).*/\1 \2/p' | sort -n
}

# Lengths (UTF-16 units) of the 16 strings of a raw string-table block.
string_lengths() {  # file holding the block
  local position=0 index length
  for index in $(seq 0 15); do
    length=$(pe_number "$1" "$position" 2)
    echo "$length"
    position=$((position + 2 + 2 * length))
  done
}

message_ids() {
  grep '#define MESSAGE_IDS' "$source_dir/resources/message_texts.h" | grep -o 'X([0-9]*)' | tr -dc '0-9\n'
}

# The list of ids names every text of the header, and at least one.
message_ids_found() {
  local ids texts
  ids=$(message_ids | sort -n)
  texts=$(sed -n 's/^#define MESSAGE_\(EN\|JA\)_\([0-9]*\) .*/\2/p' "$source_dir/resources/message_texts.h" | sort -nu)
  [ -n "$ids" ] || { echo "      no message id in resources/message_texts.h" >&2; return 1; }
  [ "$ids" = "$texts" ] || { echo "      ids listed: $(tr "\n" " " <<<"$ids"); texts: $(tr "\n" " " <<<"$texts")" >&2; return 1; }
}

# The DLLs that a program may import: Windows' own, present on every
# supported system. What the static MinGW builds import today.
ALLOWED_DLLS=(KERNEL32.dll USER32.dll ADVAPI32.dll msvcrt.dll)

# ---- checks ------------------------------------------------------------------

passed=0
failed=0
check() {  # description, then the command that must succeed
  local description=$1
  shift
  if "$@"; then
    echo "ok    $description"
    passed=$((passed + 1))
  else
    echo "FAIL  $description"
    failed=$((failed + 1))
  fi
}

is_pe_image() {
  local offset
  [ -f "$1" ] || return 1
  [ "$(od -An -c -N 2 "$1" | tr -d ' ')" = "MZ" ] || return 1
  offset=$(pe_header_offset "$1")
  [ "$(pe_number "$1" "$offset" 4)" -eq $((0x4550)) ]  # "PE\0\0"
}

has_machine() {  # file, i686 or x86_64
  [ "$(pe_machine "$1")" = "$2" ]
}

# The optional header follows the 24-byte signature and file header.
has_optional_magic() {  # file magic
  [ "$(pe_number "$1" $(($(pe_header_offset "$1") + 24)) 2)" -eq "$2" ]
}

has_subsystem() {  # file subsystem
  [ "$(pe_number "$1" $(($(pe_header_offset "$1") + 24 + 68)) 2)" -eq "$2" ]
}

# The objdump that reads `file`: the i686 one for PE32, the x86_64 one for PE32+.
objdump_for() {
  if has_optional_magic "$1" $((0x020b)); then echo "$objdump_x64"; else echo "$objdump"; fi
}

imported_dlls() { "$(objdump_for "$1")" -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p'; }

imports_only_system_dlls() {
  local dlls dll name allowed ok=0
  dlls=$(imported_dlls "$1") || return 1
  [ -n "$dlls" ] || return 1
  for dll in $dlls; do
    allowed=no
    for name in "${ALLOWED_DLLS[@]}"; do
      [ "${dll,,}" = "${name,,}" ] && allowed=yes
    done
    if [ "$allowed" = no ]; then
      echo "      $dll is not a Windows system DLL of the list" >&2
      ok=1
    fi
  done
  return "$ok"
}

# DllCharacteristics of the optional header, as objdump reads it.
dll_characteristics() {
  "$(objdump_for "$1")" -p "$1" | sed -n 's/^DllCharacteristics[[:space:]]*\([0-9a-fA-F]*\).*/\1/p'
}

# Terminal Server aware (0x8000), ASLR (0x0040) and NX (0x0100), and for
# PE32+ high-entropy ASLR (0x0020); ASLR needs the relocations kept (file
# characteristic 0x0001, relocations stripped, not set).
has_hardening_flags() {  # file
  local value wanted=$((0x8000 | 0x0040 | 0x0100)) characteristics
  value=$(dll_characteristics "$1")
  [ -n "$value" ] || return 1
  has_optional_magic "$1" $((0x020b)) && wanted=$((wanted | 0x0020))
  if [ $((0x$value & wanted)) -ne "$wanted" ]; then
    printf '      DllCharacteristics 0x%s, wanted at least 0x%04x\n' "$value" "$wanted" >&2
    return 1
  fi
  characteristics=$(pe_number "$1" $(($(pe_header_offset "$1") + 22)) 2)
  [ $((characteristics & 0x0001)) -eq 0 ] || { echo "      relocations stripped" >&2; return 1; }
}

imports_no_mingw_runtime() {
  local dlls
  dlls=$(imported_dlls "$1") || return 1
  [ -n "$dlls" ] || return 1
  ! grep -qiE 'libstdc\+\+|libgcc|libwinpthread|mingw' <<<"$dlls"
}

# tlvkit.exe runs with the caller's rights: without a manifest Windows would
# redirect its writes to protected folders into the VirtualStore.
manifest_as_invoker() {
  local manifest
  manifest=$(resource_bytes "$1" 24 1 0 | tr -d '\0')
  grep -qE 'requestedExecutionLevel[^>]*level="asInvoker"' <<<"$manifest"
}

manifest_requires_administrator() {
  local manifest
  manifest=$(resource_bytes "$1" 24 1 0 | tr -d '\0')
  grep -qE 'requestedExecutionLevel[^>]*level="requireAdministrator"' <<<"$manifest" &&
    grep -qE 'requestedExecutionLevel[^>]*uiAccess="false"' <<<"$manifest"
}

# Every message id has a non-empty string in the table of `language`.
string_table_complete() {  # file language
  local work id block index length
  [ -n "$(message_ids)" ] || return 1
  work=$(mktemp -d)
  for id in $(message_ids); do
    block=$((id / 16 + 1))
    index=$((id % 16))
    if [ ! -s "$work/$block" ]; then
      resource_bytes "$1" 6 "$block" "$2" >"$work/$block"
      [ -s "$work/$block" ] || { echo "      no block $block in language $2" >&2; rm -rf "$work"; return 1; }
    fi
    length=$(string_lengths "$work/$block" | sed -n "$((index + 1))p")
    if [ "${length:-0}" -eq 0 ]; then
      echo "      message $id missing in language $2" >&2
      rm -rf "$work"
      return 1
    fi
  done
  rm -rf "$work"
}

string_tables_identical() {  # file, other file
  local blocks name language
  blocks=$(string_blocks "$1")
  [ -n "$blocks" ] || return 1
  if [ "$blocks" != "$(string_blocks "$2")" ]; then
    echo "      the two builds carry different string-table blocks" >&2
    return 1
  fi
  while read -r name language; do
    if ! cmp -s <(resource_bytes "$1" 6 "$name" "$language") <(resource_bytes "$2" 6 "$name" "$language"); then
      echo "      block $name, language $language differs" >&2
      return 1
    fi
  done <<<"$blocks"
}

echo "== checking $x86_exe"
check "exists and is a PE image" is_pe_image "$x86_exe"
if [ "$failed" -eq 0 ]; then
  check "i386 machine (0x014c)" has_machine "$x86_exe" i686
  check "PE32, not PE32+ (optional header magic 0x010b)" has_optional_magic "$x86_exe" $((0x010b))
  check "GUI subsystem (2)" has_subsystem "$x86_exe" 2
  check "no MinGW runtime DLL imported ($(imported_dlls "$x86_exe" 2>/dev/null | tr '\n' ' '))" imports_no_mingw_runtime "$x86_exe"
  check "manifest asks for requireAdministrator, uiAccess false" manifest_requires_administrator "$x86_exe"
  check "message ids read from resources/message_texts.h ($(message_ids | tr '\n' ' '))" message_ids_found
  check "English string table (0x0009) holds every message" string_table_complete "$x86_exe" $((0x0009))
  check "Japanese string table (0x0411) holds every message" string_table_complete "$x86_exe" $((0x0411))
  check "x86_64 build exists and is a PE image ($x64_exe)" is_pe_image "$x64_exe"
  check "string tables byte-identical to the x86_64 build's" string_tables_identical "$x86_exe" "$x64_exe"
fi

for exe in "$x86_exe" "$x64_exe"; do
  echo "== checking $exe and the tlvkit.exe beside it"
  if ! is_pe_image "$exe"; then
    check "exists and is a PE image" false
    continue
  fi
  check "imports only Windows system DLLs (${ALLOWED_DLLS[*]})" imports_only_system_dlls "$exe"
  for program in "$exe" "$(dirname "$exe")/tlvkit.exe"; do
    flags="Terminal Server aware, ASLR, NX"
    has_optional_magic "$program" $((0x020b)) && flags="$flags, high-entropy ASLR"
    check "$(basename "$program"): $flags" has_hardening_flags "$program"
  done
  check "tlvkit.exe: manifest asks for asInvoker" manifest_as_invoker "$(dirname "$exe")/tlvkit.exe"
done

echo "check-windows-build: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
