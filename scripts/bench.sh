#!/usr/bin/env bash
# Builds and runs the benchmarks and prints one table of what users get, then
# the targets, each as a ratio with its verdict ("met" or "NOT MET"):
#   - copy: the ways of copying one 256 MiB file under Wine, from one run of
#     copy_bench.exe (the fastest of 5 rounds of each): CopyFileA; CopyFileA
#     then the copy opened and flushed (FlushFileBuffers); the system
#     provider's SHA-256 of the same bytes alone (BCrypt, read and hashed in
#     256 KiB blocks); a sealed file's staging as the applier's code runs it
#     in-process (read and hashed beside its writes, and in series through
#     one block); the copies of modes "0" and "1" as the applier's code
#     runs them in-process; and, as information, the bare 1 KiB
#     read/shift/write loop (also flushed);
#   - large: one 256 MiB file applied by a silent run of tlvpatch.exe, sealed
#     and unsealed, mode "0" and mode "1", each package built by `tlvkit
#     build` (sealed, as every package it builds; "unsealed" is the same
#     package with the released applier put back and no tlvSeal.txt). Each
#     figure is the median of 5 runs less the median of 5 runs of a 1 KiB
#     package of the same kind and mode, run in turn with it: the applier's
#     start and end and the fixed wait of closing the product (3000 ms with
#     no product window) go, the file's own time stays;
#   - files: the cost per file of sealed packages of 100, 1,000 and 5,000
#     files of 1 KiB (modes "1" and "0" in turn) built by `tlvkit build`,
#     with every destination already present (EXISTING) and with none of
#     them there yet (NEW): silent runs less the fixed wait and the start and
#     end of the applier, per file; beside each run, in the same prefix and
#     the same kind of folder, the bare sequential loop of what replacing a
#     file safely takes at the least (CreateFileA CREATE_NEW, WriteFile,
#     FlushFileBuffers, CloseHandle, MoveFileExA REPLACE_EXISTING) on the
#     same destinations (present, or not), per file, and their ratio.
#     Medians of 5 rounds (100 files) and of 3 rounds (1,000 and 5,000
#     files), each round writing the installation record afresh so that the
#     package applies again;
#   - memory: the peak RSS of one sealed silent run (tlvkit build's
#     packages): a 1 MiB file against a 256 MiB file, and 100 files against
#     5,000 files of 1 KiB; the copy streams and the per-file state is small,
#     so both differences must stay under 8 MiB;
#   - probe: whether Wine itself gains from threads (wine_probe.exe, with
#     none of the applier's code): the bare per-file calls on 1,000 files of
#     1 KiB by 1, 2 and 4 threads, each its own share, files per second; the
#     provider's SHA-256 of 256 MiB on 1 thread against 2 threads each
#     hashing its own file at once, MiB/s (information, no target);
#   - run: a whole silent run of a 100-file package (64 KiB files) under
#     Wine: the total, the fixed wait, the copying of the same files alone
#     (in-process), the start and end of the applier, and the rest: our
#     overhead;
#   - codec: the value codec's encoding and decoding, natively (Google
#     Benchmark);
#   - blocks: the block-size experiment, the bare loop on the 256 MiB file at
#     blocks of 1 KiB to 1 MiB (read, shift, write; then also flushed; and
#     without the shift), MiB/s and share of CopyFileA;
#   - calls: what each call of the per-file path costs in a folder of as
#     many files (file_call_bench.exe), microseconds per file;
#   - tlvkit: the authoring kit's own table (scripts/bench-tlvkit.sh);
#   - targets: the targets table at the end; asking for it alone runs what
#     it needs (copy, large, files, memory). Its lines:
#       sealed 256 MiB, modes "0" and "1": 100 x the slower of (CopyFileA +
#         flush) and (provider hash alone) / the applier's net time >= 95 %;
#       unsealed 256 MiB, modes "0" and "1": 100 x (CopyFileA + flush) / the
#         applier's net time >= 100 %;
#       per file, sealed, NEW and EXISTING destinations, 1,000 and 5,000
#         files: the applier / the bare sequential loop <= 1.5 x;
#       peak memory: both differences <= 8 MiB (8,192 KiB).
# Other load on the machine shows in the timings: run it on a quiet
# machine. The whole takes some 30 minutes on a busy 2-core machine, most of
# it the per-file runs (a round of 5,000 files: about a minute, the applier
# at 5 to 10 ms a file); copy, large, memory and probe together take some 12
# minutes (the 5,000-file memory run the longest of them).
#
#   scripts/bench.sh
#   BENCH_SECTIONS="files" BENCH_FILE_COUNTS="1000" scripts/bench.sh
#   BENCH_SECTIONS="copy large" scripts/bench.sh
#
# BENCH_SECTIONS picks what is measured and printed, any of: copy, large,
# memory, files, probe, run, codec, blocks, calls, tlvkit, targets; all by
# default. BENCH_FILE_COUNTS sets the file counts of the per-file measure
# ("100 1000 5000" by default) and BENCH_FILE_ROUNDS its rounds for every
# count (by default 5, and 3 from 1,000 files on). BENCH_MEMORY_COUNTS sets
# the two file counts the memory measure compares ("100 5000"). So the
# quick re-run of the per-file cost after changing the applier is the second
# line above (some 5 minutes on a busy 2-core machine, builds done).
#
# Every measure under Wine is taken for the shipped i686 build and for the
# x86_64 build, side by side. Only a machine whose kernel refuses to execute
# 32-bit programs measures the x86_64 build alone, saying so in one loud
# line; anywhere else an i686 build that cannot run fails the script with the
# reason. As root, Wine runs as the unprivileged user "tolvatest".
#
# Builds in build/bench-native (tlvkit, which builds the packages, and the
# codec's benchmark), build/bench-windows-x86 and build/bench-windows-x64,
# and measures in a Wine prefix of its own that it removes afterwards. Not
# part of the test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$(pwd)

all_sections="copy large memory files probe run codec blocks calls tlvkit targets"
sections=${BENCH_SECTIONS:-$all_sections}
for section in $sections; do
  [[ " $all_sections " == *" $section "* ]] || { echo "unknown section '$section' (known: $all_sections)" >&2; exit 2; }
done
# The targets are figures of these sections: asking for them measures these.
[[ " $sections " != *" targets "* ]] || sections+=" copy large files memory"
wanted() { [[ " $sections " == *" $1 "* ]]; }
file_counts=${BENCH_FILE_COUNTS:-100 1000 5000}
file_rounds() {  # file count
  if [ -n "${BENCH_FILE_ROUNDS:-}" ]; then echo "$BENCH_FILE_ROUNDS"; elif [ "$1" -ge 1000 ]; then echo 3; else echo 5; fi
}
read -r -a memory_counts <<<"${BENCH_MEMORY_COUNTS:-100 5000}"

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
native_targets=()
if wanted codec; then native_targets+=(codec_bench); fi
if wanted tlvkit || wanted large || wanted memory || wanted files; then native_targets+=(tlvkit); fi
if [ "${#native_targets[@]}" -gt 0 ]; then
  cmake -S "$source_dir" -B "$native_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$native_dir" -j "$jobs" --target "${native_targets[@]}" >/dev/null
fi
tlvkit=$native_dir/tlvkit
# The shipped configuration (MinSizeRel), as the presets build it.
for build in "${builds[@]}"; do
  cmake -S "$source_dir" -B "$(windows_dir "$build")" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/${toolchain_of[$build]}.cmake" -DCMAKE_BUILD_TYPE=MinSizeRel >/dev/null
  cmake --build "$(windows_dir "$build")" -j "$jobs" --target tlvpatch tlvkit copy_bench apply_bench file_call_bench \
    wine_probe >/dev/null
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
    "$(windows_dir "$1")/apply_bench.exe" "$(windows_dir "$1")/file_call_bench.exe" "$(windows_dir "$1")/wine_probe.exe" \
    "$tools/"
  [ "$(id -u)" -ne 0 ] || chown -R "$WINE_TEST_USER:" "$tools"
}
percent() { calc "%.1f" "100 * $1 / $2"; }

measure_copy() {  # build
  local build=$1 copy way
  echo "== $build: copies of 256 MiB (Wine)" >&2
  copy=$(wine "$(tools_of "$build")\\copy_bench.exe" "C:\\bench-copy-$build" 256 5)
  for way in bare_loop bare_loop_flushed shift_copy plain_copy copy_file_a copy_file_a_flushed provider_hash \
    sealed_staging_beside sealed_staging_in_series; do
    result[$build:$way]=$(value_of "${way}_mib_per_s" "$copy")
    result[$build:${way}_ms]=$(calc "%.1f" "1000 * $(value_of "${way}_seconds" "$copy")")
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

# ---- Packages as tlvkit build makes them ----------------------------------------
# apply_bench lays out the work folder (the installed files, the bare loop's
# folder, the bare applier, the record); the files it lays out in the package
# become the sources of a manifest that the native tlvkit builds into
# WORK\package, sealed as it seals every package. "unsealed" is that package
# with the applier as released put back (it carries no seal) and no
# tlvSeal.txt: the same package, unsealed.
write_manifest() {  # file count, modes ("alternate": "1" first, or "0" or "1")
  printf '[INSTALL]\nTARGET = 0\nMODULE_TYPE = 0\nMODULE_NM = Bench Patch\nMODULE_NM_E = Bench Patch\n'
  printf 'TITLE_NM = Bench\nTITLE_NM_E = Bench\nVERSION = 65\nVERSION_DISP = V6.5\nPTNO = 3\n[FILES]\n'
  awk -v n="$1" -v modes="$2" 'BEGIN {
    for (i = 1; i <= n; i++) printf "file = %d, sources/file%d.bin, file%d.bin, file%d.bin\n", modes == "alternate" ? i % 2 : modes, i, i, i
  }'
}
build_package() {  # build, work folder (Windows path), file count, size in KiB, modes, sealed or unsealed
  local tools_dir applier dir
  tools_dir=$(tools_of "$1")
  applier=$(unix_of "$tools_dir")/tlvpatch.exe
  dir=$(unix_of "$2")
  wine "$tools_dir\\apply_bench.exe" lay-out "$2" "$tools_dir\\tlvpatch.exe" "$3" "$4"
  mv "$dir/package/SET/x86" "$dir/sources"
  rm -rf "$dir/package"
  write_manifest "$3" "$5" >"$dir/patch.ini"
  "$tlvkit" build --applier "$applier" "$dir/patch.ini" "$dir/package" >/dev/null
  rm -rf "$dir/sources"
  if [ "$6" = unsealed ]; then
    cp "$applier" "$dir/package/tlvpatch.exe"
    rm "$dir/package/tlvSeal.txt"
  fi
  [ "$(id -u)" -ne 0 ] || chown -R "$WINE_TEST_USER:" "$dir"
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
# One silent run's peak RSS in KiB: the loader becomes the Windows process
# itself, so its peak is the program's.
peak_rss_kib() {  # tools folder, work folder (Windows paths)
  wine "$1\\apply_bench.exe" record "$2"
  in_prefix /usr/bin/time -f '%M %x' "$wine_binary" "$2\\package\\tlvpatch.exe" /Silent 2>&1 >/dev/null | tail -n1 |
    awk '$2 != 0 { print "the applier exited with " $2 > "/dev/stderr"; exit 1 } { print $1 }'
}

# ---- One 256 MiB file --------------------------------------------------------------
# For a kind (sealed or unsealed) and a mode: the package of one 256 MiB file
# and the package of one 1 KiB file, run in turn 5 times (the file's own
# time is a tenth of a run's, so fewer rounds leave it to the noise); the
# median of the large one's runs less the small one's is the time of the
# file itself.
large_mib=256
measure_large_of() {  # build, sealed or unsealed, mode
  local build=$1 kind=$2 mode=$3 tools_dir large small times_large=() times_small=()
  tools_dir=$(tools_of "$build")
  large="C:\\bench-large-$build-$kind-$mode" small="C:\\bench-large-$build-$kind-$mode-1k"
  echo "== $build: one $large_mib MiB file, $kind, mode \"$mode\", against 1 KiB (Wine)" >&2
  build_package "$build" "$large" 1 $((large_mib * 1024)) "$mode" "$kind"
  build_package "$build" "$small" 1 1 "$mode" "$kind"
  for _ in 1 2 3 4 5; do
    times_large+=("$(silent_run_ms "$tools_dir" "$large")")
    times_small+=("$(silent_run_ms "$tools_dir" "$small")")
  done
  result[$build:large_${kind}_${mode}_ms]=$(($(printf '%s\n' "${times_large[@]}" | median) -
    $(printf '%s\n' "${times_small[@]}" | median)))
  rm -rf "$(unix_of "$large")" "$(unix_of "$small")"
}
measure_large() {  # build
  local kind mode
  for kind in sealed unsealed; do
    for mode in 0 1; do measure_large_of "$1" "$kind" "$mode"; done
  done
}

# ---- Peak memory -------------------------------------------------------------------
# Sealed runs: one 1 MiB file against one 256 MiB file, and the first of
# BENCH_MEMORY_COUNTS files of 1 KiB against the second. One run each.
memory_bound_kib=8192
sealed_peak_rss_kib() {  # build, file count, size in KiB
  local work="C:\\bench-memory-$1-$2-$3"
  build_package "$1" "$work" "$2" "$3" alternate sealed
  peak_rss_kib "$(tools_of "$1")" "$work"
  rm -rf "$(unix_of "$work")"
}
measure_memory() {  # build
  local build=$1
  echo "== $build: peak memory of sealed runs, 1 MiB and $large_mib MiB file (Wine)" >&2
  result[$build:rss_size_small]=$(sealed_peak_rss_kib "$build" 1 1024)
  result[$build:rss_size_large]=$(sealed_peak_rss_kib "$build" 1 $((large_mib * 1024)))
  result[$build:rss_size_difference]=$((${result[$build:rss_size_large]} - ${result[$build:rss_size_small]}))
  echo "== $build: peak memory of sealed runs, ${memory_counts[0]} and ${memory_counts[1]} files (Wine)" >&2
  result[$build:rss_count_small]=$(sealed_peak_rss_kib "$build" "${memory_counts[0]}" 1)
  result[$build:rss_count_large]=$(sealed_peak_rss_kib "$build" "${memory_counts[1]}" 1)
  result[$build:rss_count_difference]=$((${result[$build:rss_count_large]} - ${result[$build:rss_count_small]}))
}

# ---- The cost per file -------------------------------------------------------------
# A sealed package of COUNT files of 1 KiB, built once, timed by apply_bench
# time-laid-out with every destination present (existing) and then with
# none there (new): per round, the bare loop in WORK\loop, the start and end
# of the applier, and the silent run, one beside the other. Per file: the
# applier's run less the fixed wait and its start and end, and the bare
# loop, each divided by COUNT.
measure_files_of() {  # build, file count, existing or new, the work folder of its package
  local build=$1 count=$2 destinations=$3 work=$4 runs key=files_$2_$3 new=()
  [ "$destinations" = existing ] || new=(new)
  echo "== $build: $count files of 1 KiB, sealed, $destinations destinations, $(file_rounds "$count") rounds (Wine)" >&2
  runs=$(wine "$(tools_of "$build")\\apply_bench.exe" time-laid-out "$work" "$count" "$(file_rounds "$count")" "${new[@]}")
  check_exit_codes "$runs"
  result[$build:${key}_applier]=$(calc "%.4f" \
    "($(value_of run_ms "$runs") - $fixed_wait_ms - $(value_of process_start_ms "$runs")) / $count")
  result[$build:${key}_loop]=$(calc "%.4f" "$(value_of loop_ms "$runs") / $count")
  result[$build:${key}_ratio]=$(calc "%.4f" "${result[$build:${key}_applier]} / ${result[$build:${key}_loop]}")
}
measure_files() {  # build
  local count work destinations
  for count in $file_counts; do
    work="C:\\bench-files-$1-$count"
    build_package "$1" "$work" "$count" 1 alternate sealed
    for destinations in existing new; do measure_files_of "$1" "$count" "$destinations" "$work"; done
    rm -rf "$(unix_of "$work")"
  done
}

# ---- Does Wine gain from threads? ----------------------------------------------------
probe_files=1000
measure_probe() {  # build
  local build=$1 probe threads
  echo "== $build: the Wine probe, $probe_files files and $large_mib MiB hashed on 1 to 4 threads (Wine)" >&2
  probe=$(wine "$(tools_of "$build")\\wine_probe.exe" "C:\\bench-probe-$build" "$probe_files" "$large_mib" 3)
  for threads in 1 2 4; do
    result[$build:probe_files_$threads]=$(value_of "files_${threads}_threads_per_s" "$probe")
  done
  for threads in 1 2; do
    result[$build:probe_hash_$threads]=$(value_of "hash_${threads}_threads_mib_per_s" "$probe")
  done
  rm -rf "$(unix_of "C:\\bench-probe-$build")"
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
  for section in copy blocks run large memory files probe calls; do
    if wanted "$section"; then "measure_$section" "$build"; fi
  done
done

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
# "met" when every build measured meets `condition` on the measure; "not
# measured" when a build has no value for it.
verdict_of() {  # measure, condition with "value" in place of it
  local build
  for build in "${builds[@]}"; do
    [ -n "${result[$build:$1]:-}" ] || { echo "not measured"; return; }
    awk "BEGIN { value = ${result[$build:$1]}; exit !($2) }" || { echo "NOT MET"; return; }
  done
  echo "met"
}

# The 256 MiB targets of one build: 100 x the least that the file could take
# (sealed: the slower of CopyFileA + flush and the provider's hash alone,
# which a copy that hashes as it writes cannot beat; unsealed: CopyFileA +
# flush) / the applier's net time of the file. Nothing when not measured.
large_target() {  # build, sealed_<mode> or unsealed_<mode>
  local build=$1 copy hash applier least
  copy=${result[$build:copy_file_a_flushed_ms]:-} hash=${result[$build:provider_hash_ms]:-}
  applier=${result[$build:large_$2_ms]:-}
  [ -n "$copy" ] && [ -n "$hash" ] && [ -n "$applier" ] || return 0
  least=$copy
  if [ "${2%_*}" = sealed ]; then least=$(calc "%.1f" "($copy > $hash ? $copy : $hash)"); fi
  calc "%.1f" "100 * $least / ($applier > 1 ? $applier : 1)"
}
for build in "${builds[@]}"; do
  for measure in sealed_0 sealed_1 unsealed_0 unsealed_1; do
    value=$(large_target "$build" "$measure")
    [ -z "$value" ] || result[$build:target_$measure]=$value
  done
done

row() { printf '%-56s %30s   %-12s %s\n' "$@"; }
echo
row "Measure" "i686 | x86_64" "Target" "Verdict"
row "-------" "-------------" "------" "-------"
if wanted copy; then
  row "CopyFileA, 256 MiB (Wine)" "$(both copy_file_a_ms %.0f ms)" "" ""
  row "CopyFileA + open the copy + FlushFileBuffers" "$(both copy_file_a_flushed_ms %.0f ms)" "" ""
  row "provider SHA-256 alone (BCrypt, 256 KiB blocks)" "$(both provider_hash_ms %.0f ms)" "" ""
  row "  the same in MiB/s: CopyFileA + flush" "$(both copy_file_a_flushed %.0f MiB/s)" "" ""
  row "  provider SHA-256" "$(both provider_hash %.0f MiB/s)" "" ""
  row "a sealed file's staging, in-process, read and hashed beside the writes" "$(both sealed_staging_beside_ms %.0f ms)" "" ""
  row "  the same, one block: read, hash and write in series" "$(both sealed_staging_in_series_ms %.0f ms)" "" ""
  row "mode \"0\" copy, in-process (temporary file, flush, move)" "$(both plain_copy %.0f MiB/s)" "" ""
  row "  mode \"0\" / CopyFileA" "$(both plain_vs_copy_file %.1f %)" ">= 90 %" \
    "$(verdict_of plain_vs_copy_file "value >= 90")"
  row "byte-shift copy, mode \"1\", in-process" "$(both shift_copy %.0f MiB/s)" "" ""
  row "  byte-shift copy / CopyFileA" "$(both shift_vs_copy_file %.1f %)" ">= 80 %" \
    "$(verdict_of shift_vs_copy_file "value >= 80")"
  row "bare 1 KiB read/shift/write loop" "$(both bare_loop %.0f MiB/s)" "" ""
  row "bare 1 KiB loop + FlushFileBuffers" "$(both bare_loop_flushed %.0f MiB/s)" "" ""
  row "  byte-shift copy / bare 1 KiB loop" "$(both shift_vs_bare %.1f %)" "" ""
  row "  byte-shift copy / bare 1 KiB loop + flush" "$(both shift_vs_flushed %.1f %)" "" ""
fi
if wanted large; then
  for kind in sealed unsealed; do
    for mode in 0 1; do
      row "one $large_mib MiB file, $kind, mode \"$mode\", less a 1 KiB run" "$(both "large_${kind}_${mode}_ms" %.0f ms)" "" ""
    done
  done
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
grouped() { sed ':a; s/\B[0-9]\{3\}\>/,&/; ta' <<<"$1"; }  # 5000 -> 5,000
if wanted memory; then
  row "peak RSS, sealed run of a 1 MiB file" "$(both rss_size_small %d KiB)" "" ""
  row "peak RSS, sealed run of a $large_mib MiB file" "$(both rss_size_large %d KiB)" "" ""
  row "  difference" "$(both rss_size_difference %d KiB)" "" ""
  for at in 0 1; do
    row "peak RSS, sealed run of $(grouped "${memory_counts[$at]}") files of 1 KiB" \
      "$(both "rss_count_$([ "$at" = 0 ] && echo small || echo large)" %d KiB)" "" ""
  done
  row "  difference" "$(both rss_count_difference %d KiB)" "" ""
fi
if wanted files; then
  for count in $file_counts; do
    for destinations in existing new; do
      key=files_${count}_$destinations
      row "silent run, $(grouped "$count") files of 1 KiB, sealed, $destinations destinations" "" "" ""
      row "  the applier per file (less wait, start and end)" "$(both "${key}_applier" %.3f ms)" "" ""
      row "  the bare loop per file (same folder kind, same prefix)" "$(both "${key}_loop" %.3f ms)" "" ""
      row "  applier / bare loop" "$(both "${key}_ratio" %.2f x)" "" ""
    done
  done
fi
if wanted probe; then
  for threads in 1 2 4; do
    row "Wine probe: bare per-file calls, $threads thread(s)" "$(both "probe_files_$threads" %.0f files/s)" "" ""
  done
  for threads in 1 2; do
    row "Wine probe: provider SHA-256, $threads thread(s), own files" "$(both "probe_hash_$threads" %.0f MiB/s)" "" ""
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

# ---- The targets ------------------------------------------------------------------
# One line each: the figure of every build measured and whether it is met.
if wanted targets; then
  echo
  echo "Targets (Wine; i686 | x86_64; \"not measured\" where a figure is missing):"
  row "Target" "i686 | x86_64" "Target" "Verdict"
  row "------" "-------------" "------" "-------"
  for mode in 0 1; do
    row "sealed $large_mib MiB, mode \"$mode\": slower of copy+flush, hash" "$(both "target_sealed_$mode" %.1f %)" \
      ">= 95 %" "$(verdict_of "target_sealed_$mode" "value >= 95")"
  done
  for mode in 0 1; do
    row "unsealed $large_mib MiB, mode \"$mode\": CopyFileA + flush" "$(both "target_unsealed_$mode" %.1f %)" \
      ">= 100 %" "$(verdict_of "target_unsealed_$mode" "value >= 100")"
  done
  for destinations in new existing; do
    for count in 1000 5000; do
      row "per file, sealed, $destinations destinations, $(grouped "$count") files" \
        "$(both "files_${count}_${destinations}_ratio" %.2f x)" "<= 1.5 x" \
        "$(verdict_of "files_${count}_${destinations}_ratio" "value <= 1.5")"
    done
  done
  row "peak memory, sealed, 1 MiB vs $large_mib MiB file" "$(both rss_size_difference %d KiB)" \
    "<= $memory_bound_kib KiB" "$(verdict_of rss_size_difference "value <= $memory_bound_kib")"
  row "peak memory, sealed, $(grouped "${memory_counts[0]}") vs $(grouped "${memory_counts[1]}") files" \
    "$(both rss_count_difference %d KiB)" "<= $memory_bound_kib KiB" \
    "$(verdict_of rss_count_difference "value <= $memory_bound_kib")"
fi
