# Sourced by every script that runs Wine or reads a Windows executable's
# header: one way to find Wine, to drop to the unprivileged user who runs it,
# to make a fresh prefix, to stop its server, to start and stop a virtual
# display, to tell an executable's machine, and to ask whether this machine
# runs the shipped 32-bit build. What a script starts here it stops in its
# EXIT trap (which bash runs on HUP and TERM too).
# shellcheck shell=bash

# Wine run as root overwrites read-only files, which Windows refuses: as root,
# the scripts run Wine as this user, created when missing.
WINE_TEST_USER=tolvatest

# ---- Wine's programs ---------------------------------------------------------

# The 64-bit loader: Debian's, else the one on PATH (a "wine" that is a
# 64-bit or WoW64 build serves too).
wine_loader() {
  if [ -x /usr/lib/wine/wine64 ]; then
    echo /usr/lib/wine/wine64
  else
    command -v wine64 || command -v wine || return 1
  fi
}

# The 32-bit loader, which runs the shipped i686 programs; "" when there is none.
wine32_loader() {
  if [ -x /usr/lib/wine/wine ]; then
    echo /usr/lib/wine/wine
  else
    command -v wine || true
  fi
}

# The wineserver of a loader: beside it, else the one on PATH.
wine_server() {  # loader
  local server
  server=$(dirname "$1")/wineserver
  if [ -x "$server" ]; then echo "$server"; else command -v wineserver || return 1; fi
}

# ---- the user who runs Wine ----------------------------------------------------

# Sets wine_runner (the user's name), wine_run_as (the command prefix that
# becomes that user: setpriv as root, nothing otherwise) and wine_env (env -i
# with that user's HOME, USER, LOGNAME, PATH, TMPDIR and LANG). As root, the
# test user is created when missing and given WORK_DIR and all in it.
wine_drop_to_test_user() {  # work folder, home, temporary folder
  local work=$1 home=$2 tmp=$3
  wine_run_as=()
  wine_runner=$(id -un)
  mkdir -p "$home" "$tmp"
  if [ "$(id -u)" -eq 0 ]; then
    wine_runner=$WINE_TEST_USER
    if ! id "$WINE_TEST_USER" >/dev/null 2>&1; then
      useradd --create-home --shell /usr/sbin/nologin "$WINE_TEST_USER"
    fi
    chown -R "$WINE_TEST_USER:" "$work"
    wine_run_as=(setpriv --reuid="$(id -u "$WINE_TEST_USER")" --regid="$(id -g "$WINE_TEST_USER")" --init-groups --)
  fi
  # shellcheck disable=SC2034  # used by the scripts that source this file
  wine_env=(env -i HOME="$home" USER="$wine_runner" LOGNAME="$wine_runner" PATH=/usr/local/bin:/usr/bin:/bin
    TMPDIR="$tmp" LANG=C.UTF-8)
}

# Runs a command as the user who runs Wine, in that user's environment.
as_wine_user() { "${wine_run_as[@]}" "${wine_env[@]}" "$@"; }

# ---- prefixes ------------------------------------------------------------------

# The settings of every Wine run here: quiet, and no Mono or Gecko (their
# installers would open dialogs).
WINE_QUIET=(WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=")

# Makes a fresh prefix at PREFIX (which must not exist; its parent must be the
# user's) as the user who runs Wine. With "persistent", its wineserver starts
# first and stays up until wine_stop_server: one server for every run, as an
# installed system has. Wine's complaints go to stderr.
wine_make_prefix() {  # prefix [persistent]
  local loader server
  loader=$(wine_loader) || { echo "Wine is not installed" >&2; return 1; }
  if [ "${2:-}" = persistent ]; then
    server=$(wine_server "$loader") || { echo "wineserver is not installed" >&2; return 1; }
    # The server starts in the prefix's folder: made first.
    as_wine_user mkdir "$1" || return 1
    as_wine_user WINEPREFIX="$1" "${WINE_QUIET[@]}" "$server" -p || return 1
  fi
  as_wine_user WINEPREFIX="$1" "${WINE_QUIET[@]}" "$loader" wineboot -i >/dev/null || return 1
  # The registry reaches its files only when the server ends; the Windows
  # folder is there at once.
  [ -d "$1/drive_c/windows" ] || { echo "wineboot left no $1/drive_c/windows" >&2; return 1; }
}

# Stops the wineserver of PREFIX, if one runs.
wine_stop_server() {  # prefix
  local loader server
  loader=$(wine_loader) || return 0
  server=$(wine_server "$loader") || return 0
  as_wine_user WINEPREFIX="$1" "$server" -k 2>/dev/null || true
  # -k only tells the server to end; it may still be saving the prefix's
  # registry while the caller removes the folder.
  as_wine_user WINEPREFIX="$1" "$server" -w 2>/dev/null || true
}

# Stops the wineserver of every prefix under FOLDER (each a folder named
# "prefix", as every script and the end-to-end suite name theirs), for a
# cleanup before FOLDER is removed: a server outlives its folder, and a
# persistent one never ends by itself.
wine_stop_servers_under() {  # folder
  local prefix
  [ -d "$1" ] || return 0
  while IFS= read -r prefix; do
    wine_stop_server "$prefix"
  done < <(find "$1" -maxdepth 4 -type d -name prefix -prune -print 2>/dev/null)
}

# ---- the virtual display -------------------------------------------------------

# Starts Xvfb as the user who runs Wine, on a free display it picks itself;
# sets xvfb_display (":N") and xvfb_pid, Xvfb's own process: the subshell
# becomes setpriv, env and then Xvfb by exec, so that xvfb_stop ends the X
# server itself, not a wrapper it would outlive. Its log is FOLDER/xvfb.log.
# Called from the script's own shell (not in $(...)): Xvfb is its child.
xvfb_start() {  # folder the caller may write in
  local folder=$1 number
  xvfb_display=
  (exec "${wine_run_as[@]}" "${wine_env[@]}" Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp \
    >"$folder/display" 2>"$folder/xvfb.log") &
  xvfb_pid=$!
  for _ in $(seq 300); do
    grep -q '^[0-9][0-9]*$' "$folder/display" 2>/dev/null && break
    if ! process_alive "$xvfb_pid"; then
      echo "Xvfb did not start:" >&2
      cat "$folder/xvfb.log" >&2
      return 1
    fi
    sleep 0.1
  done
  number=$(head -n1 "$folder/display")
  if [ -z "$number" ]; then
    echo "Xvfb gave no display number" >&2
    return 1
  fi
  # The process kept must be the X server itself, or stopping it would not end it.
  if [ "$(cat "/proc/$xvfb_pid/comm" 2>/dev/null)" != Xvfb ]; then
    echo "Xvfb on :$number is not process $xvfb_pid, which runs '$(cat "/proc/$xvfb_pid/comm" 2>/dev/null)'" >&2
    pkill -TERM -P "$xvfb_pid" 2>/dev/null || true  # the server that process started
    return 1
  fi
  xvfb_display=:$number
}

# Stops the Xvfb that xvfb_start started, if it runs; one that ignores the
# request to end is killed.
xvfb_stop() {
  [ -n "${xvfb_pid:-}" ] || return 0
  kill "$xvfb_pid" 2>/dev/null || true
  for _ in $(seq 50); do
    process_alive "$xvfb_pid" || break
    sleep 0.1
  done
  kill -KILL "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
  # shellcheck disable=SC2034  # used by the scripts that source this file
  xvfb_display=
}

# ---- processes -------------------------------------------------------------------

# Whether process PID runs: it exists and has not ended (an ended child stays,
# a zombie, until the shell waits for it).
process_alive() {  # pid
  local state
  state=$(sed -n 's/^State:[[:space:]]*\(.\).*/\1/p' "/proc/$1/status" 2>/dev/null) || return 1
  [ -n "$state" ] && [ "$state" != Z ]
}

# ---- Windows executables -------------------------------------------------------

# Unsigned little-endian number of SIZE bytes at OFFSET of FILE.
pe_number() {  # file offset size
  local value=0 shift=0 byte
  for byte in $(od -An -v -tu1 -j "$2" -N "$3" "$1"); do
    value=$((value + (byte << shift)))
    shift=$((shift + 8))
  done
  echo "$value"
}

# Where the "PE\0\0" signature starts.
pe_header_offset() { pe_number "$1" 60 4; }

# The machine of a PE image: i686 or x86_64 ("" when it is neither).
pe_machine() {  # file
  case "$(pe_number "$1" $(($(pe_header_offset "$1") + 4)) 2)" in
    $((0x014c))) echo i686 ;;
    $((0x8664))) echo x86_64 ;;
  esac
}

# ---- does this machine run the shipped 32-bit build? -----------------------------

# 0: Wine ran the i686 TLVKIT_EXE in a fresh prefix under SCRATCH as the user
#    who runs Wine (wine_drop_to_test_user first), and it printed the stored
#    form of "12".
# 2: the kernel refuses to execute a 32-bit program (built without IA32
#    emulation, or booted with ia32_emulation=0): the one reason the i686
#    runs may be skipped.
# 1: anything else; the shipped build could run here and did not, which the
#    caller must treat as a failure.
# The reason, for 1 and 2, is printed on stdout.
wine_runs_32bit() {  # i686 tlvkit.exe, scratch folder the user may write in
  local tlvkit=$1 scratch=$2 loader output folder errors
  loader=${WINE32_LOADER:-$(wine32_loader)}
  if [ -z "$loader" ] || [ ! -e "$loader" ]; then
    echo "Wine's 32-bit loader is not installed (scripts/install-deps.sh installs wine32:i386)"
    return 1
  fi
  # Byte 4 of an ELF header is its class: 1 for 32-bit.
  if [ "$(od -An -tu1 -j 4 -N 1 "$(readlink -f "$loader")" 2>/dev/null | tr -d ' ')" != 1 ]; then
    echo "$loader is not Wine's 32-bit loader (not a 32-bit ELF program)"
    return 1
  fi
  # Run by bash itself, which reports the kernel's refusal as it is (a helper
  # such as env would hand the file to sh instead).
  if ! output=$("$loader" --version 2>&1); then
    if grep -qi 'exec format error' <<<"$output"; then
      echo "the kernel refuses to execute 32-bit programs ($loader: ${output##*: })"
      return 2
    fi
    echo "Wine's 32-bit loader $loader failed: $output"
    return 1
  fi
  # Made by the user who runs Wine: Wine refuses a prefix that is not its user's.
  if ! folder=$(as_wine_user mktemp -d "$scratch/probe-32bit.XXXXXX" 2>&1); then
    echo "$wine_runner cannot make a folder in $scratch: $folder"
    return 1
  fi
  if ! errors=$(wine_make_prefix "$folder/prefix" 2>&1); then
    echo "a fresh Wine prefix could not be made as $wine_runner in $folder: $(tail -n 3 <<<"$errors" | tr '\n' ' ')"
    wine_stop_server "$folder/prefix"
    rm -rf "$folder"
    return 1
  fi
  cp "$tlvkit" "$folder/tlvkit-i686.exe"
  [ -z "${wine_run_as[*]}" ] || chown "$WINE_TEST_USER:" "$folder/tlvkit-i686.exe"
  output=$(as_wine_user WINEPREFIX="$folder/prefix" "${WINE_QUIET[@]}" \
    timeout 300 "$loader" "$folder/tlvkit-i686.exe" encode 12 2>"$folder/stderr" | tr -d '\r') || true
  errors=$(tail -n 3 "$folder/stderr" | tr '\n' ' ')
  wine_stop_server "$folder/prefix"
  rm -rf "$folder"
  if [ "$output" != "8Z*%ZK" ]; then
    echo "Wine's 32-bit loader runs, but the i686 tlvkit.exe, run as $wine_runner, printed '$(tr '\n' ' ' <<<"$output")'" \
      "where '8Z*%ZK' was expected (stderr: '$errors')"
    return 1
  fi
}
