#!/usr/bin/env bash
# Builds and runs the benchmarks and prints one table:
#   - copies of one 256 MiB file under Wine, from one run of copy_bench.exe
#     (the fastest of 5 rounds of each): the copies of mode "0" and of mode
#     "1" (the byte shift), each through its temporary file, flushed and
#     moved into place as the applier plans and runs it, against CopyFileA;
#     and, as information, the byte-shift copy against the bare 1 KiB
#     read/shift/write loop it was first built on (also with the flush);
#   - the value codec's encoding and decoding, natively (Google Benchmark);
#   - a whole silent run of a 100-file package under Wine: the total, the fixed
#     wait of closing the product (3000 ms with no product window), the copying
#     of the same files alone (the same calls, in-process), the start and end
#     of the applier itself (run beside no patch description, it ends at once),
#     and what remains: our overhead;
#   - the peak RSS of the Wine process applying a 1 GiB file against a 1 MiB
#     file (the copy streams, so they should hardly differ), median of 3 runs;
#   - a sealed package against the same package unsealed, 100 small files and
#     one 256 MiB file, as ratios, and the peak RSS of sealed runs;
#   - the cost per file: silent runs of 100, 1,000 and 5,000 files of 1 KiB
#     (modes "1" and "0" in turn), unsealed and sealed, less the fixed wait
#     and the start and end of the applier, per file; beside each run, in the
#     same prefix and the same kind of folder, the bare loop of what replacing
#     a file safely takes at the least (CreateFileA CREATE_NEW, WriteFile,
#     FlushFileBuffers, CloseHandle, MoveFileExA REPLACE_EXISTING), per file,
#     and their ratio. Medians of 5 rounds (100 files) and of 3 rounds
#     (1,000 and 5,000 files: a round of 5,000 takes a minute where a flush
#     costs some milliseconds), each round writing the installation record
#     afresh so that the package applies again;
#   - then a second table, the block-size experiment: the bare loop on the
#     256 MiB file at blocks of 1 KiB to 1 MiB, reading, shifting (with the
#     applier's own shift) and writing, then also flushing, and the same
#     without the shift (mode "0"'s loop), in MiB/s and as a share of
#     CopyFileA (the fastest of 5 rounds of each), and the smallest block
#     whose flushed loop reaches 90 % of CopyFileA;
#   - then what each call of the per-file path costs in a folder of as many
#     files (file_call_bench.exe), microseconds per file: where the time of
#     the per-file measure goes;
#   - last, the authoring kit's own table (scripts/bench-tlvkit.sh).
# Timings are medians of 5 rounds unless said otherwise. Other load on the
# machine shows in them: run it on a quiet machine. The whole took 30 minutes
# on a busy 2-core machine, two thirds of it the per-file runs (a round of
# 5,000 files there: about 85 s, the applier at some 12 ms a file).
#
#   scripts/bench.sh
#   BENCH_SECTIONS="files" BENCH_FILE_COUNTS="1000" scripts/bench.sh
#
# BENCH_SECTIONS picks what is measured and printed, any of: copy, blocks,
# codec, run, memory, seal, files, calls, tlvkit (scripts/bench-tlvkit.sh); all by
# default. BENCH_FILE_COUNTS sets the file counts of the per-file measure
# ("100 1000 5000" by default) and BENCH_FILE_ROUNDS its rounds for every
# count (by default 5, and 3 from 1,000 files on). So the lead's quick
# re-run of the per-file cost after changing the applier is the second line
# above (3 minutes on a busy 2-core machine, builds done).
#
# Every measure under Wine is taken for the shipped i686 build and for the
# x86_64 build, side by side. Only a machine whose kernel refuses to execute
# 32-bit programs measures the x86_64 build alone, saying so in one loud
# line; anywhere else an i686 build that cannot run fails the script with the
# reason. As root, Wine runs as the unprivileged user "tolvatest".
#
# Builds in build/bench-native, build/bench-windows-x86 and
# build/bench-windows-x64, and measures in a Wine prefix of its own that it
# removes afterwards. Not part of the test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$(pwd)

all_sections="copy blocks codec run memory seal files calls tlvkit"
sections=${BENCH_SECTIONS:-$all_sections}
for section in $sections; do
  [[ " $all_sections " == *" $section "* ]] || { echo "unknown section '$section' (known: $all_sections)" >&2; exit 2; }
done
wanted() { [[ " $sections " == *" $1 "* ]]; }
file_counts=${BENCH_FILE_COUNTS:-100 1000 5000}
file_rounds() {  # file count
  if [ -n "${BENCH_FILE_ROUNDS:-}" ]; then echo "$BENCH_FILE_ROUNDS"; elif [ "$1" -ge 1000 ]; then echo 3; else echo 5; fi
}

"$source_dir/scripts/install-deps.sh"
# shellcheck source=scripts/lib/compiler-cache.sh
source "$source_dir/scripts/lib/compiler-cache.sh"
use_compiler_cache "$source_dir"

native_dir=$source_dir/build/bench-native
jobs=$(nproc)
builds=(i686 x86_64)
declare -A toolchain_of=([i686]=mingw-i686 [x86_64]=mingw-x86_64)
windows_dir() { echo "$source_dir/build/bench-windows-$([ "$1" = i686 ] && echo x86 || echo x64)"; }

echo "== building" >&2
if wanted codec || wanted tlvkit; then
  cmake -S "$source_dir" -B "$native_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$native_dir" -j "$jobs" --target codec_bench tlvkit >/dev/null
fi
# The shipped configuration (MinSizeRel), as the presets build it.
for build in "${builds[@]}"; do
  cmake -S "$source_dir" -B "$(windows_dir "$build")" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/${toolchain_of[$build]}.cmake" -DCMAKE_BUILD_TYPE=MinSizeRel >/dev/null
  cmake --build "$(windows_dir "$build")" -j "$jobs" --target tlvpatch tlvkit copy_bench apply_bench file_call_bench \
    >/dev/null
done

# shellcheck source=scripts/lib/wine.sh
source "$source_dir/scripts/lib/wine.sh"
wine_binary=$(wine_loader)

work=$(mktemp -d /tmp/tolva-bench.XXXXXX)
prefix=$work/prefix
# shellcheck disable=SC2317  # called by the trap below
cleanup() {
  # The measures' persistent server, and the 32-bit probe's of a killed run.
  wine_stop_servers_under "$work"
  rm -rf "$work"
}
trap cleanup EXIT
wine_drop_to_test_user "$work" "$work/home" "$work/tmp"
# Nothing here shows a window: no DISPLAY.
in_prefix() { as_wine_user WINEPREFIX="$prefix" "${WINE_QUIET[@]}" LC_ALL=C.UTF-8 "$@"; }
wine() { in_prefix "$wine_binary" "$@"; }

probe_status=0
reason=$(wine_runs_32bit "$(windows_dir i686)/tlvkit.exe" "$work/tmp") || probe_status=$?
case "$probe_status" in
  0) ;;
  2)
    echo "!!!!!!!!!! THE SHIPPED i686 BUILD IS NOT MEASURED: $reason; measuring the x86_64 build only !!!!!!!!!!"
    builds=(x86_64)
    ;;
  *)
    echo "FAILED: the shipped i686 build cannot run here: $reason" >&2
    exit 1
    ;;
esac

echo "== making a Wine prefix" >&2
# One wineserver for every run, as an installed system has.
if ! wine_make_prefix "$prefix" persistent 2>"$work/wineboot.log"; then
  cat "$work/wineboot.log" >&2
  echo "FAILED: no Wine prefix could be made (above)" >&2
  exit 1
fi

# The value of `key` in "key=value" lines.
value_of() { sed -n "s/^$1=//p" <<<"$2" | tr -d '\r'; }
calc() { awk "BEGIN { printf \"$1\", $2 }"; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

if wanted codec; then
  echo "== codec (native)" >&2
  codec=$("$native_dir/bench-build/codec_bench" --benchmark_format=csv 2>/dev/null)
fi
codec_mb_per_s() {  # name, e.g. encode/510
  awk -F, -v name="\"$1\"" '$1 == name { printf "%.0f", $6 / 1e6 }' <<<"$codec"
}

# Every measure of one build under Wine, as result[<build>:<measure>].
declare -A result
fixed_wait_ms=3000
tools_of() { printf '%s\n' "C:\\bench-$1"; }  # build: the Windows folder of its programs
install_tools() {  # build
  local tools=$prefix/drive_c/bench-$1
  mkdir -p "$tools"
  cp "$(windows_dir "$1")/tlvpatch.exe" "$(windows_dir "$1")/copy_bench.exe" \
    "$(windows_dir "$1")/apply_bench.exe" "$(windows_dir "$1")/file_call_bench.exe" "$tools/"
  [ "$(id -u)" -ne 0 ] || chown -R "$WINE_TEST_USER:" "$tools"
}
percent() { calc "%.1f" "100 * $1 / $2"; }

measure_copy() {  # build
  local build=$1 copy way
  echo "== $build: copies of 256 MiB (Wine)" >&2
  copy=$(wine "$(tools_of "$build")\\copy_bench.exe" "C:\\bench-copy-$build" 256 5)
  for way in bare_loop bare_loop_flushed shift_copy plain_copy copy_file_a; do
    result[$build:$way]=$(value_of "${way}_mib_per_s" "$copy")
  done
  result[$build:plain_vs_copy_file]=$(percent "${result[$build:plain_copy]}" "${result[$build:copy_file_a]}")
  result[$build:shift_vs_copy_file]=$(percent "${result[$build:shift_copy]}" "${result[$build:copy_file_a]}")
  result[$build:shift_vs_bare]=$(percent "${result[$build:shift_copy]}" "${result[$build:bare_loop]}")
  result[$build:shift_vs_flushed]=$(percent "${result[$build:shift_copy]}" "${result[$build:bare_loop_flushed]}")
}

block_sizes=(1024 4096 16384 65536 262144 1048576)
block_ways=(shift shift_flushed plain plain_flushed)
way_of_block() { echo "${2%%_*}_$1${2#"${2%%_*}"}"; }  # size, way: shift_flushed -> shift_<size>_flushed
measure_blocks() {  # build
  local build=$1 blocks size way key
  echo "== $build: block sizes of the bare loop, 256 MiB (Wine)" >&2
  blocks=$(wine "$(tools_of "$build")\\copy_bench.exe" blocks "C:\\bench-blocks-$build" 256 5)
  result[$build:blocks_copy_file]=$(value_of copy_file_a_mib_per_s "$blocks")
  for size in "${block_sizes[@]}"; do
    for way in "${block_ways[@]}"; do
      key=$(way_of_block "$size" "$way")
      result[$build:block_$key]=$(value_of "${key}_mib_per_s" "$blocks")
      result[$build:block_${key}_share]=$(percent "${result[$build:block_$key]}" "${result[$build:blocks_copy_file]}")
    done
  done
}

measure_run() {  # build
  local build=$1 runs tools_dir
  tools_dir=$(tools_of "$build")
  echo "== $build: silent run of 100 files of 64 KiB (Wine)" >&2
  runs=$(wine "$tools_dir\\apply_bench.exe" time-runs "C:\\bench-run-$build" "$tools_dir\\tlvpatch.exe" 100 64 5)
  check_exit_codes "$runs"
  result[$build:run]=$(value_of run_ms "$runs")
  result[$build:copy]=$(value_of copy_ms "$runs")
  result[$build:start]=$(value_of process_start_ms "$runs")
  result[$build:overhead]=$(calc "%.0f" "${result[$build:run]} - $fixed_wait_ms - ${result[$build:copy]} - ${result[$build:start]}")
}
check_exit_codes() {  # output of apply_bench time-runs or time-laid-out
  if [ "$(calc "%d" "$(value_of exit_code "$1")")" != 0 ] || [ "$(calc "%d" "$(value_of bare_exit_code "$1")")" != 5 ]; then
    echo "unexpected exit codes: $1" >&2
    exit 1
  fi
}

measure_memory() {  # build
  local build=$1
  echo "== $build: peak memory, 1 MiB and 1 GiB file (Wine)" >&2
  result[$build:rss_small]=$(peak_rss_kib "$build" "$(tools_of "$build")" 1024)
  result[$build:rss_large]=$(peak_rss_kib "$build" "$(tools_of "$build")" 1048576)
  result[$build:rss_difference]=$((${result[$build:rss_large]} - ${result[$build:rss_small]}))
}

peak_rss_kib() {  # build, its tools folder, size in KiB; the median of three runs
  local size=$3 work_dir="C:\\bench-mem-$1-$3"
  wine "$2\\apply_bench.exe" lay-out "$work_dir" "$2\\tlvpatch.exe" 1 "$size"
  for _ in 1 2 3; do
    wine "$2\\apply_bench.exe" record "$work_dir"
    # The loader becomes the Windows process itself: its peak is the program's.
    in_prefix /usr/bin/time -f '%M %x' "$wine_binary" "$work_dir\\package\\tlvpatch.exe" /Silent 2>&1 >/dev/null | tail -n1 |
      awk '$2 != 0 { print "the applier exited with " $2 > "/dev/stderr"; exit 1 } { print $1 }'
  done | median
}

# ---- Sealed against unsealed --------------------------------------------------
# The same package run unsealed and sealed (as tlvkit build seals it: every
# file hashed into tlvSeal.txt, its digest in the package's tlvpatch.exe),
# for 100 files of 64 KiB and for one 256 MiB file. Each ratio is of the
# medians of 5 silent runs, alternating, less the fixed wait of closing the
# product; the peak RSS of a sealed run of the 256 MiB file against one of
# 1 MiB shows that memory stays flat.
seal_package() {  # Unix path of a package folder
  python3 - "$1" <<'PY'
import hashlib, os, sys
folder = sys.argv[1]
def entry(name, path):
    digest, size = hashlib.sha256(), 0
    with open(path, 'rb') as f:
        for block in iter(lambda: f.read(1 << 20), b''):
            digest.update(block)
            size += len(block)
    return name.encode(), digest.hexdigest().encode(), size
entries = [entry('tlvIni.ini', os.path.join(folder, 'tlvIni.ini'))]
for root, _, files in os.walk(os.path.join(folder, 'SET')):
    for name in files:
        path = os.path.join(root, name)
        entries.append(entry('\\'.join(os.path.relpath(path, folder).split(os.sep)), path))
record = b'TOLVA PACKAGE SEAL 1\r\n' + b''.join(b'%s %d %s\r\n' % (d, s, n) for n, d, s in sorted(entries))
open(os.path.join(folder, 'tlvSeal.txt'), 'wb').write(record)
exe = bytearray(open(os.path.join(folder, 'tlvpatch.exe'), 'rb').read())
at = exe.index(b'TLVPATCH-SEAL-1:') + 16
exe[at:at + 32] = hashlib.sha256(record).digest()
open(os.path.join(folder, 'tlvpatch.exe'), 'wb').write(exe)
PY
}
unix_of() { local path=${1#C:\\}; echo "$prefix/drive_c/${path//\\//}"; }
silent_run_ms() {  # tools folder, work folder (Windows paths)
  local start code=0
  wine "$1\\apply_bench.exe" record "$2"
  start=$(date +%s%N)
  wine "$2\\package\\tlvpatch.exe" /Silent >/dev/null 2>&1 || code=$?
  [ "$code" -eq 0 ] || { echo "the applier in $2 exited with $code" >&2; exit 1; }
  echo $((($(date +%s%N) - start) / 1000000))
}
measure_seal() {  # build, its tools folder, name, file count, size in KiB
  local build=$1 tools_dir=$2 name=$3 count=$4 size=$5 plain sealed times_plain=() times_sealed=()
  plain="C:\\bench-seal-$build-$name" sealed="C:\\bench-seal-$build-$name-sealed"
  wine "$tools_dir\\apply_bench.exe" lay-out "$plain" "$tools_dir\\tlvpatch.exe" "$count" "$size"
  wine "$tools_dir\\apply_bench.exe" lay-out "$sealed" "$tools_dir\\tlvpatch.exe" "$count" "$size"
  seal_package "$(unix_of "$sealed")/package"
  for _ in 1 2 3 4 5; do
    times_plain+=("$(silent_run_ms "$tools_dir" "$plain")")
    times_sealed+=("$(silent_run_ms "$tools_dir" "$sealed")")
  done
  result[$build:seal_${name}_plain]=$(printf '%s\n' "${times_plain[@]}" | median)
  result[$build:seal_${name}_sealed]=$(printf '%s\n' "${times_sealed[@]}" | median)
  result[$build:seal_${name}_ratio]=$(calc "%.2f" \
    "(${result[$build:seal_${name}_sealed]} - $fixed_wait_ms) / (${result[$build:seal_${name}_plain]} - $fixed_wait_ms)")
  rm -rf "$(unix_of "$plain")" "$(unix_of "$sealed")"
}
sealed_peak_rss_kib() {  # build, its tools folder, size in KiB
  local work_dir="C:\\bench-seal-mem-$1-$3"
  wine "$2\\apply_bench.exe" lay-out "$work_dir" "$2\\tlvpatch.exe" 1 "$3"
  seal_package "$(unix_of "$work_dir")/package"
  wine "$2\\apply_bench.exe" record "$work_dir"
  in_prefix /usr/bin/time -f '%M %x' "$wine_binary" "$work_dir\\package\\tlvpatch.exe" /Silent 2>&1 >/dev/null | tail -n1 |
    awk '$2 != 0 { print "the sealed applier exited with " $2 > "/dev/stderr"; exit 1 } { print $1 }'
  rm -rf "$(unix_of "$work_dir")"
}
measure_sealing() {  # build
  local build=$1 tools_dir
  tools_dir=$(tools_of "$build")
  echo "== $build: sealed against unsealed, 100 files of 64 KiB and one of 256 MiB (Wine)" >&2
  measure_seal "$build" "$tools_dir" small 100 64
  measure_seal "$build" "$tools_dir" large 1 262144
  echo "== $build: peak memory of sealed runs, 1 MiB and 256 MiB file (Wine)" >&2
  result[$build:seal_rss_small]=$(sealed_peak_rss_kib "$build" "$tools_dir" 1024)
  result[$build:seal_rss_large]=$(sealed_peak_rss_kib "$build" "$tools_dir" 262144)
  result[$build:seal_rss_difference]=$((${result[$build:seal_rss_large]} - ${result[$build:seal_rss_small]}))
}
# ------------------------------------------------------------------------------

# ---- The cost per file ------------------------------------------------------------
# A package of COUNT files of 1 KiB, laid out once and sealed or not, timed by
# apply_bench time-laid-out: per round, the bare loop in WORK\loop, the start
# and end of the applier, and the silent run, one beside the other. Per file:
# the applier's run less the fixed wait and its start and end, and the bare
# loop, each divided by COUNT.
measure_files_of() {  # build, file count, plain or sealed
  local build=$1 count=$2 kind=$3 tools_dir work runs key=files_$2_$3
  tools_dir=$(tools_of "$build")
  work="C:\\bench-files-$build-$count-$kind"
  echo "== $build: $count files of 1 KiB, $kind, $(file_rounds "$count") rounds (Wine)" >&2
  wine "$tools_dir\\apply_bench.exe" lay-out "$work" "$tools_dir\\tlvpatch.exe" "$count" 1
  [ "$kind" = plain ] || seal_package "$(unix_of "$work")/package"
  runs=$(wine "$tools_dir\\apply_bench.exe" time-laid-out "$work" "$count" "$(file_rounds "$count")")
  check_exit_codes "$runs"
  result[$build:${key}_applier]=$(calc "%.4f" \
    "($(value_of run_ms "$runs") - $fixed_wait_ms - $(value_of process_start_ms "$runs")) / $count")
  result[$build:${key}_loop]=$(calc "%.4f" "$(value_of loop_ms "$runs") / $count")
  result[$build:${key}_ratio]=$(calc "%.4f" "${result[$build:${key}_applier]} / ${result[$build:${key}_loop]}")
  rm -rf "$(unix_of "$work")"
}
measure_files() {  # build
  local count kind
  for count in $file_counts; do
    for kind in plain sealed; do measure_files_of "$1" "$count" "$kind"; done
  done
}

# ---- What each call of the per-file path costs -------------------------------------
# file_call_bench in a folder of COUNT files, for each count of the per-file
# measure: where a file's time goes, call by call.
call_steps="create_write_flush close set_times_by_handle move_onto_existing replace_with_backup write_probe
  attributes_by_path open_read_facts_close"
measure_calls() {  # build
  local build=$1 count costs step tools_dir
  tools_dir=$(tools_of "$build")
  for count in $file_counts; do
    echo "== $build: each call of the per-file path, in a folder of $count files (Wine)" >&2
    costs=$(wine "$tools_dir\\file_call_bench.exe" "C:\\bench-calls-$build-$count" "$count")
    for step in $call_steps list_folder; do
      result[$build:calls_${count}_$step]=$(value_of "${step}_us" "$costs")
    done
    rm -rf "$(unix_of "C:\\bench-calls-$build-$count")"
  done
}
# ------------------------------------------------------------------------------

for build in "${builds[@]}"; do
  install_tools "$build"
  for section in copy blocks run memory; do
    if wanted "$section"; then "measure_$section" "$build"; fi
  done
done
if wanted seal; then
  for build in "${builds[@]}"; do measure_sealing "$build"; done
fi
if wanted files; then
  for build in "${builds[@]}"; do measure_files "$build"; done
fi
if wanted calls; then
  for build in "${builds[@]}"; do measure_calls "$build"; done
fi

# One value of every build measured, side by side: "i686 | x86_64".
both() {  # measure, printf format, unit
  local build values=()
  for build in i686 x86_64; do
    if [ -n "${result[$build:$1]:-}" ]; then
      values+=("$(calc "$2" "${result[$build:$1]}")")
    else
      values+=("-")
    fi
  done
  echo "${values[0]} | ${values[1]}${3:+ $3}"
}
# "met" when every build measured meets `condition` on the measure.
verdict_of() {  # measure, condition with "value" in place of it
  local build
  for build in "${builds[@]}"; do
    awk "BEGIN { value = ${result[$build:$1]}; exit !($2) }" || { echo "MISSED"; return; }
  done
  echo "met"
}

row() { printf '%-56s %30s   %-12s %s\n' "$@"; }
echo
row "Measure" "i686 | x86_64" "Target" "Verdict"
row "-------" "-------------" "------" "-------"
if wanted copy; then
  row "CopyFileA, 256 MiB (Wine)" "$(both copy_file_a %.0f MiB/s)" "" ""
  row "mode \"0\" copy (temporary file, flush, move)" "$(both plain_copy %.0f MiB/s)" "" ""
  row "  mode \"0\" / CopyFileA" "$(both plain_vs_copy_file %.1f %)" ">= 90 %" \
    "$(verdict_of plain_vs_copy_file "value >= 90")"
  row "byte-shift copy, mode \"1\" (temporary file, flush, move)" "$(both shift_copy %.0f MiB/s)" "" ""
  row "  byte-shift copy / CopyFileA" "$(both shift_vs_copy_file %.1f %)" ">= 80 %" \
    "$(verdict_of shift_vs_copy_file "value >= 80")"
  row "bare 1 KiB read/shift/write loop" "$(both bare_loop %.0f MiB/s)" "" ""
  row "bare 1 KiB loop + FlushFileBuffers" "$(both bare_loop_flushed %.0f MiB/s)" "" ""
  row "  byte-shift copy / bare 1 KiB loop" "$(both shift_vs_bare %.1f %)" "" ""
  row "  byte-shift copy / bare 1 KiB loop + flush" "$(both shift_vs_flushed %.1f %)" "" ""
fi
if wanted codec; then
  row "codec encode, 24 / 510-byte text (native)" "$(codec_mb_per_s encode/24) / $(codec_mb_per_s encode/510) MB/s" "" ""
  row "codec decode, 24 / 510-byte text (native)" "$(codec_mb_per_s decode/24) / $(codec_mb_per_s decode/510) MB/s" "" ""
fi
if wanted run; then
  row "silent run, 100 files of 64 KiB: total" "$(both run %.0f ms)" "" ""
  row "  fixed wait (no product window)" "$fixed_wait_ms ms" "" ""
  row "  copying the 100 files (same calls, in-process)" "$(both copy %.0f ms)" "" ""
  row "  starting and ending the applier (Wine)" "$(both start %.0f ms)" "" ""
  row "  our overhead (the rest)" "$(both overhead %.0f ms)" "< 300 ms" "$(verdict_of overhead "value < 300")"
fi
if wanted memory; then
  row "peak RSS, applying a 1 MiB file" "$(both rss_small %d KiB)" "" ""
  row "peak RSS, applying a 1 GiB file" "$(both rss_large %d KiB)" "" ""
  row "  difference" "$(both rss_difference %d KiB)" "<= 512 KiB" "$(verdict_of rss_difference "value <= 512")"
fi
if wanted seal; then
  row "silent run, 100 files of 64 KiB, unsealed / sealed" "$(both seal_small_plain %.0f) / $(both seal_small_sealed %.0f ms)" "" ""
  row "  sealed / unsealed, less the fixed wait" "$(both seal_small_ratio %.2f x)" "<= 1.5 x" "$(verdict_of seal_small_ratio "value <= 1.5")"
  row "silent run, one 256 MiB file, unsealed / sealed" "$(both seal_large_plain %.0f) / $(both seal_large_sealed %.0f ms)" "" ""
  row "  sealed / unsealed, less the fixed wait" "$(both seal_large_ratio %.2f x)" "<= 2 x" "$(verdict_of seal_large_ratio "value <= 2")"
  row "peak RSS, sealed run of a 1 MiB / 256 MiB file" "$(both seal_rss_small %d) / $(both seal_rss_large %d KiB)" "" ""
  row "  difference" "$(both seal_rss_difference %d KiB)" "<= 512 KiB" "$(verdict_of seal_rss_difference "value <= 512")"
fi
grouped() { sed ':a; s/\B[0-9]\{3\}\>/,&/; ta' <<<"$1"; }  # 5000 -> 5,000
if wanted files; then
  for count in $file_counts; do
    for kind in plain sealed; do
      key=files_${count}_$kind
      row "silent run, $(grouped "$count") files of 1 KiB, $([ "$kind" = plain ] && echo unsealed || echo sealed)," "" "" ""
      row "  the applier per file (less wait, start and end)" "$(both "${key}_applier" %.3f ms)" "" ""
      row "  the bare loop per file (same folder kind, same prefix)" "$(both "${key}_loop" %.3f ms)" "" ""
      if [ "$kind" = sealed ] && [ "$count" -ge 1000 ]; then
        row "  applier / bare loop" "$(both "${key}_ratio" %.2f x)" "<= 1.5 x" "$(verdict_of "${key}_ratio" "value <= 1.5")"
      else
        row "  applier / bare loop" "$(both "${key}_ratio" %.2f x)" "" ""
      fi
    done
  done
fi

if wanted calls; then
  echo
  echo "Each call of the per-file path (file_call_bench.exe, Wine), microseconds per file, i686 | x86_64:"
  echo "  the bare loop is create_write_flush + close + move_onto_existing; the applier's swap is"
  echo "  replace_with_backup, and it adds write_probe (files in use), attributes_by_path (a link"
  echo "  check of the source) and open_read_facts_close (the source); list_folder is once per folder"
  for count in $file_counts; do
    for step in $call_steps list_folder; do
      row "  $step, $(grouped "$count") files" "$(both "calls_${count}_$step" %.0f us)" "" ""
    done
  done
fi

if wanted blocks; then
  echo
  echo "Block size: the bare loop on one 256 MiB file (Wine), MiB/s and share of CopyFileA, i686 | x86_64"
  block_row() { printf '%-10s %26s %26s %26s %26s\n' "$@"; }
  both_share() {  # measure
    local build values=()
    for build in i686 x86_64; do
      if [ -n "${result[$build:$1]:-}" ]; then
        values+=("$(calc "%.0f (%.0f %%)" "${result[$build:$1]}, ${result[$build:$1_share]}")")
      else
        values+=("-")
      fi
    done
    echo "${values[0]} | ${values[1]}"
  }
  block_row "block" "read/shift/write" "+ FlushFileBuffers" "no shift" "no shift + flush"
  for size in "${block_sizes[@]}"; do
    block_row "$((size / 1024)) KiB" "$(both_share "block_$(way_of_block "$size" shift)")" \
      "$(both_share "block_$(way_of_block "$size" shift_flushed)")" "$(both_share "block_$(way_of_block "$size" plain)")" \
      "$(both_share "block_$(way_of_block "$size" plain_flushed)")"
  done
  block_row "CopyFileA" "$(both blocks_copy_file %.0f)" "" "" ""
  # The smallest block whose flushed loop reaches 90 % of CopyFileA, per build.
  declare -A words_of=([shift_flushed]="read/shift/write + flush" [plain_flushed]="no shift + flush")
  for way in shift_flushed plain_flushed; do
    line=""
    for build in "${builds[@]}"; do
      reached="none"
      for size in "${block_sizes[@]}"; do
        if awk "BEGIN { exit !(${result[$build:block_$(way_of_block "$size" "$way")_share]} >= 90) }"; then
          reached="$((size / 1024)) KiB"
          break
        fi
      done
      line+=" $build: $reached;"
    done
    echo "smallest block reaching 90 % of CopyFileA, ${words_of[$way]}:${line%;}"
  done
fi
if wanted tlvkit; then "$source_dir/scripts/bench-tlvkit.sh" "$native_dir" "$(windows_dir "${builds[0]}")/tlvpatch.exe"; fi
