#!/bin/sh
# The Debian package as a user gets it: built and lint-clean (scripts/package),
# installed with apt, the installed program started on the display and
# closed through its window with status 0, and a purge leaving none of its
# files behind. Changes the machine's installed packages: an installed
# veltrano-desktop is purged first and the package is purged again at the
# end. Needs a display and a window manager (scripts/headless).
# Usage: deb.sh SOURCE_DIR OUTPUT_DIR
set -eu
src=$1 out=$2
package=veltrano-desktop
if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo -n"; fi
export DEBIAN_FRONTEND=noninteractive

work=$(mktemp -d "${TMPDIR:-/tmp}/veltrano-deb.XXXXXX")
pid="" watchdog="" installed=no
# shellcheck disable=SC2317  # run by the EXIT trap
cleanup() {
  [ -n "$watchdog" ] && kill "$watchdog" 2>/dev/null
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ "$installed" = yes ] && $SUDO apt-get purge -y -qq "$package" >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

is_installed() { dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed"; }

# Ends process $1 if it still runs after $2 seconds; a TERM stops the watch.
start_watchdog() {
  sh -c 'sleep "$2" & s=$!; trap "kill $s; exit 0" TERM; wait $s; kill "$1"' watchdog "$1" "$2" \
    </dev/null >/dev/null 2>&1 &
  watchdog=$!
}

deb=$("$src/scripts/package" "$out" | tail -n 1)
[ -f "$deb" ] || { echo "FAIL: scripts/package made no package" >&2; exit 1; }

if is_installed; then
  echo "deb: purging the $package installed before this test" >&2
  $SUDO apt-get purge -y -qq "$package" >/dev/null
fi
installed=yes
$SUDO apt-get install -y -qq --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; echo "FAIL: apt-get could not install $deb" >&2; exit 1; }
dpkg-query -L "$package" >"$work/files"
grep -qx /usr/bin/veltrano-desktop "$work/files" || { echo "FAIL: no /usr/bin/veltrano-desktop" >&2; exit 1; }

# The installed program, from a clean home, on the display.
home="$work/home"
mkdir -p "$home"
env -u XDG_RUNTIME_DIR HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
  XDG_CONFIG_HOME="$home/.config" NO_AT_BRIDGE=1 /usr/bin/veltrano-desktop </dev/null 2>"$work/stderr" &
pid=$!
start_watchdog "$pid" 120

# xdotool gives up when a window it looks at vanishes mid-search (GTK makes
# short-lived windows while starting), so ask until the window is there.
window=""
while [ -z "$window" ] && kill -0 "$pid" 2>/dev/null; do
  window=$(timeout 2 xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -n 1) || true
done
if [ -z "$window" ]; then
  cat "$work/stderr" >&2
  echo "FAIL: the installed program showed no window" >&2
  exit 1
fi

wmctrl -i -c "$window"
status=0
wait "$pid" || status=$?
pid=""
kill "$watchdog" 2>/dev/null || true
watchdog=""
# Offline (as on CI) the start page cannot be reached: the shell says so in
# one line and shows its own page, which is expected here. Lines of the
# sandboxed web process (process 2 in its own namespace), such as a warning
# that the accessibility bus went as the window closed, and the empty lines
# GLib puts around them, are the engine's: the shell runs no code there.
unexpected=$(grep -Ev '^(veltrano: cannot reach |(\*\* )?\(WebKitWebProcess:2\): |$)' "$work/stderr" || true)
if [ "$status" -ne 0 ] || [ -n "$unexpected" ]; then
  cat "$work/stderr" >&2
  echo "FAIL: closing the window ended the program with status $status (want 0 and no other output)" >&2
  exit 1
fi

# Purge: every file the package installed is gone; directories remain only
# where another package owns them too, or something else is in them.
$SUDO apt-get purge -y -qq "$package" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; echo "FAIL: apt-get could not purge $package" >&2; exit 1; }
installed=no
is_installed && { echo "FAIL: $package is still installed after the purge" >&2; exit 1; }
left=0
while IFS= read -r path; do
  [ "$path" = /. ] && continue
  if [ -d "$path" ]; then
    dpkg-query -S "$path" >/dev/null 2>&1 && continue
    [ -n "$(ls -A "$path")" ] && continue
  elif [ ! -e "$path" ] && [ ! -L "$path" ]; then
    continue
  fi
  echo "FAIL: left behind after the purge: $path" >&2
  left=1
done <"$work/files"
exit $left
