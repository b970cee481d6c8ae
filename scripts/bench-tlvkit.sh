#!/usr/bin/env bash
# Benchmarks of the patch authoring kit (tlvkit), natively, printed as one table:
#   - build, check and show of a package of 10,000 FILES lines (each the
#     median of 3 runs), against 1,000 lines: the cost must grow in step with
#     the entries, not with their square; build into a new folder, and
#     build --replace over a former package (which then also removes its files);
#   - the peak RSS of building a package with one 1 GiB mode-1 file against
#     one with a 1 MiB file: the copy streams, so they should hardly differ.
#
#   scripts/bench-tlvkit.sh [BUILD_DIR [APPLIER]]
#
# BUILD_DIR holds a built tlvkit (default build/bench-native, configured and
# built here in Release). APPLIER is the tlvpatch.exe the packages carry
# (default the one scripts/bench.sh builds in build/bench-windows-x86):
# tlvkit build takes only the applier of its own release. Works in a temporary folder it removes. Not part of
# the test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$(pwd)
build_dir=${1:-$source_dir/build/bench-native}
applier=${2:-$source_dir/build/bench-windows-x86/tlvpatch.exe}
[ -f "$applier" ] || { echo "no applier at $applier: run scripts/bench.sh, or name one" >&2; exit 1; }

if [ ! -x "$build_dir/tlvkit" ]; then
  echo "== building tlvkit" >&2
  # shellcheck source=scripts/lib/compiler-cache.sh
  source "$source_dir/scripts/lib/compiler-cache.sh"
  use_compiler_cache "$source_dir"
  cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build_dir" -j "$(nproc)" --target tlvkit >/dev/null
fi
tlvkit=$build_dir/tlvkit

work=$(mktemp -d /tmp/tlvkit-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

calc() { awk "BEGIN { printf \"$1\", $2 }"; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Seconds of one run of the command; its exit code must be the first argument.
seconds() {
  local expected=$1 start end code=0
  shift
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || code=$?
  end=$(date +%s.%N)
  if [ "$code" != "$expected" ]; then
    echo "$* ended with $code, not $expected" >&2
    exit 1
  fi
  calc "%.3f\n" "$end - $start"
}
median_seconds() { for _ in 1 2 3; do seconds "$@"; done | median; }
# The same, into a folder that does not exist yet: removing the former
# package between the runs is not timed.
median_fresh_build_seconds() {  # manifest, package folder
  local run
  for run in 1 2 3; do
    rm -rf "$2"
    seconds 0 "$tlvkit" build "$1" "$2"
  done | median
}

# A manifest of N FILES lines, each its own name and destination.
lay_out() {
  local dir=$1 count=$2
  mkdir -p "$dir/payload" "$dir/windows"
  cp "$applier" "$dir/tlvpatch.exe"
  printf 'a small file\r\n' >"$dir/payload/file.txt"
  {
    printf '[INSTALL]\nTARGET = 0\nMODULE_TYPE = 0\nMODULE_NM = Bench\nVERSION = 65\nVERSION_DISP = V6.5\nPTNO = 3\n'
    printf '[FILES]\n'
    awk -v n="$count" 'BEGIN { for (i = 1; i <= n; i++) printf "file = %d, payload/file.txt, f%05d.txt, doc\\f%05d.txt\n", i % 2, i, i }'
    printf '[PACKAGE]\napplier = tlvpatch.exe\n'
  } >"$dir/patch.ini"
  "$tlvkit" record "$dir/windows/Tolva.ini" --version 65 --pt 2 --edition standard --dir 'C:\Tolva' >/dev/null
}

declare -A build_s replace_s check_s show_s
for count in 1000 10000; do
  echo "== $count FILES lines" >&2
  dir=$work/lines-$count
  lay_out "$dir" "$count"
  build_s[$count]=$(median_fresh_build_seconds "$dir/patch.ini" "$dir/package")
  # Over a former package of as many files, which is then removed.
  replace_s[$count]=$(median_seconds 0 "$tlvkit" build --replace "$dir/patch.ini" "$dir/package")
  check_s[$count]=$(median_seconds 0 "$tlvkit" check "$dir/package" "$dir/windows/Tolva.ini")
  show_s[$count]=$(median_seconds 0 "$tlvkit" show "$dir/package")
done

echo "== peak memory, building a 1 MiB and a 1 GiB mode-1 file" >&2
peak_rss_kib() {  # size in MiB
  local dir=$work/memory-$1
  mkdir -p "$dir/payload"
  cp "$applier" "$dir/tlvpatch.exe"
  head -c "$(($1 * 1048576))" /dev/urandom >"$dir/payload/big.bin"
  printf '[INSTALL]\nTARGET = 0\nMODULE_TYPE = 0\nVERSION = 65\nPTNO = 3\n[FILES]\nfile = 1, payload/big.bin, big.bin, big.bin\n[PACKAGE]\napplier = tlvpatch.exe\n' >"$dir/patch.ini"
  /usr/bin/time -f '%M %x' "$tlvkit" build "$dir/patch.ini" "$dir/package" 2>&1 >/dev/null | tail -n1 |
    awk '$2 != 0 { print "build exited with " $2 > "/dev/stderr"; exit 1 } { print $1 }'
  rm -rf "$dir"
}
rss_small=$(peak_rss_kib 1)
rss_large=$(peak_rss_kib 1024)
rss_difference=$((rss_large - rss_small))

verdict() { if awk "BEGIN { exit !($1) }"; then echo "met"; else echo "MISSED"; fi; }
row() { printf '%-52s %16s   %-22s %s\n' "$@"; }
echo
row "Measure (tlvkit, native)" "Result" "Target" "Verdict"
row "------------------------" "------" "------" "-------"
for command in build check show; do
  declare -n times=${command}_s
  row "$command, 1,000 FILES lines" "${times[1000]} s" "" ""
  row "$command, 10,000 FILES lines" "${times[10000]} s" "< 1 s" "$(verdict "${times[10000]} < 1")"
  row "  10,000 / 1,000 lines" "$(calc "%.1f" "${times[10000]} / ${times[1000]}")x" "about 10x" ""
  if [ "$command" = build ]; then
    row "build --replace over a former package, 1,000 lines" "${replace_s[1000]} s" "" ""
    row "build --replace over a former package, 10,000 lines" "${replace_s[10000]} s" "" ""
  fi
done
row "peak RSS, building a 1 MiB mode-1 file" "$rss_small KiB" "" ""
row "peak RSS, building a 1 GiB mode-1 file" "$rss_large KiB" "" ""
row "  difference" "$rss_difference KiB" "<= 4096 KiB" "$(verdict "$rss_difference <= 4096")"
