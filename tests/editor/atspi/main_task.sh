#!/usr/bin/env bash
# The main task of the editor done as a screen-reader user does it, over
# AT-SPI: on a private X server and a private D-Bus session with the
# accessibility bus and its registry, the editor started with -createbackup
# is driven by main_task.py, which finds each control by its role and the
# name Orca would speak, reaches it with Tab and works it with keys. The
# definition saved is then read back with qvdef show.
#   tests/editor/atspi/main_task.sh BUILD_DIR
# Needs Xvfb, dbus-run-session, at-spi2-core and python3-pyatspi (Debian's
# python, /usr/bin/python3). Prints the counts it measured and exits 0 when
# the task was completed and read back as done, 1 otherwise, 77 when a tool
# is missing.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
build="${1:-$root/build}"
case "$build" in /*) ;; *) build="$PWD/$build" ;; esac
for tool in Xvfb xdotool dbus-run-session /usr/libexec/at-spi-bus-launcher; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 77; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "missing: python3-pyatspi" >&2; exit 77; }
[ -x "$build/qvbackupeditor" ] && [ -x "$build/qvdef" ] || { echo "build $build first" >&2; exit 77; }

. "$root/scripts/lib.sh"
work="$(mktemp -d)"
cleanup() {
  [ -n "${QV_XVFB_PID:-}" ] && kill "$QV_XVFB_PID" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A staged host: C: with a folder to save, a removable disk E: named PHOTOS.
mkdir -p "$work/c/Users/moi/Documents" "$work/c/ProgramData" "$work/usb"
printf 'rapport' >"$work/c/Users/moi/Documents/rapport.txt"
cat >"$work/drives.map" <<EOF
C: $work/c
E: $work/usb label=PHOTOS serial=0A1B-2C3D fs=FAT32 type=removable hotplug=1
EOF
export QV_DRIVES="$work/drives.map" QV_PROGRAMDATA="$work/c/ProgramData" QV_REGISTRY="$work/none.reg"
export QV_LOCALE=fr_FR.UTF-8 LANG=C.UTF-8 LANGUAGE=fr
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 NO_AT_BRIDGE=0
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
qv_start_xvfb 1280x900 || qv_start_xvfb 1280x900 || exit 1
export DISPLAY="$QV_XVFB_DISPLAY"

dbus-run-session -- /usr/bin/python3 "$here/main_task.py" --editor "$build/qvbackupeditor" \
  --log "$work/editor.log"
status=$?
if [ -s "$work/editor.log" ]; then
  echo "--- editor's standard error" >&2
  cat "$work/editor.log" >&2
fi
[ $status -eq 0 ] || exit 1

# Read back what the user saved.
id="$("$build/qvdef" list | awk -F'\t' '$2 == "Photos AT-SPI" { print $1 }')"
saved="$(find "$work/c/ProgramData" -name "$id.qvdef" | head -n 1)"
if [ -z "$id" ] || [ -z "$saved" ]; then
  echo "the definition was not saved; the repository holds:" >&2
  "$build/qvdef" list >&2
  find "$work/c/ProgramData" -type f >&2
  exit 1
fi
"$build/qvdef" show "$saved" >"$work/show.json" || exit 1
/usr/bin/python3 "$here/check_saved.py" "$work/show.json"
