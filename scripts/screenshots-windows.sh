#!/usr/bin/env bash
# Draws the Windows build's pages and dialogs as Wine's Windows draws them
# into docs/screenshots/windows-*.png, beside the Linux ones that
# scripts/screenshots.sh draws from the same staged backup: in French, on a
# private Xvfb, in a fresh Wine prefix with Windows' system fonts
# (scripts/windows/wine-desktop.sh). Everything is drawn twice: at 100 %
# (windows-NAME.png) and on a display at 150 % (windows-150-NAME.png).
# Besides the pages and dialogs: the editor's window and its error without
# a request, through the end-to-end run of the Windows package
# (tests/editor/wine, when scripts/test-windows.sh left the package in the
# build), and qvuninstall's warning box (when the 32-bit build is there).
#   scripts/screenshots-windows.sh          (build-win64 and build-win32, made by scripts/test-windows.sh)
#   QV_WIN_BUILD_DIR=/tmp/x scripts/screenshots-windows.sh     (/tmp/x-64, /tmp/x-32)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QV_WIN_BUILD_DIR:+$QV_WIN_BUILD_DIR-64}"
build="${build:-$root/build-win64}"
build32="${QV_WIN_BUILD_DIR:+$QV_WIN_BUILD_DIR-32}"
build32="${build32:-$root/build-win32}"
shots_dir="$root/docs/screenshots"
[ -f "$build/CMakeCache.txt" ] || { echo "no Windows build in $build: run scripts/test-windows.sh first" >&2; exit 1; }
cmake --build "$build" --target qveditor_shots >&2

work="$(mktemp -d /tmp/qv-winshots.XXXXXX)"
cleanup() {
  WINEPREFIX="$work/prefix" wineserver -k >/dev/null 2>&1 || true
  [ -n "${QV_XVFB_PID:-}" ] && kill "$QV_XVFB_PID" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# A window that has the focus, as a user sees it: Wine's X11 driver on a
# display of our own.
. "$root/scripts/lib.sh"
. "$root/scripts/windows/wine-desktop.sh"
qv_start_xvfb

# Wine hands a program the QT_ variables only under a WINE prefix; its
# Windows locale follows LC_ALL, whether or not the host has that locale.
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY="$QV_XVFB_DISPLAY"
export LC_ALL=fr_FR.UTF-8
wineboot -i >/dev/null 2>&1
qv_wine_desktop_fonts
wineserver -w

keep() {  # keep <drawn file> <name in docs/screenshots>
  cp "$1" "$shots_dir/$2"
  echo "$shots_dir/$2"
}

# The pages and dialogs, drawn by the editor's own code (tests/editor/shots).
draw_pages() {  # draw_pages <percent> <name prefix>
  local out="$work/shots-$1" shot
  mkdir -p "$out"
  WINEQT_QPA_PLATFORM=windows timeout 300 wine "$build/tests/qveditor_shots.exe" "$(winepath -w "$out" 2>/dev/null)" \
    >"$work/shots-$1.log" 2>&1 || { cat "$work/shots-$1.log" >&2; return 1; }
  local shots=("$out"/*.png)
  [ -e "${shots[0]}" ] || { echo "no screenshot was drawn at $1 %" >&2; cat "$work/shots-$1.log" >&2; return 1; }
  for shot in "${shots[@]}"; do keep "$shot" "$2$(basename "$shot")"; done
}

# The window and the error as the package's programs show them.
draw_windows() {  # draw_windows <percent> <name prefix>
  local zip="$build/QuorvelVadi-windows.zip" out="$work/e2e-$1" name
  [ -f "$zip" ] || { echo "no package in $build: the editor's window is not drawn" >&2; return 0; }
  mkdir -p "$out"
  QV_WINDOWS_SHOTS="$out" "$root/tests/editor/wine/package_and_editor_end_to_end.sh" "$zip" >"$out.log" 2>&1 ||
    { echo "the editor's end-to-end run failed at $1 %:" >&2; cat "$out.log" >&2; }
  for name in new-backup no-request; do
    [ -f "$out/windows-$name.png" ] && keep "$out/windows-$name.png" "$2$name.png"
  done
  return 0
}

# qvuninstall's question, the system's warning box, for an earlier
# installation staged in the 32-bit registry view; answered Annuler, so
# nothing is started.
draw_uninstall_box() {  # draw_uninstall_box <percent> <name prefix>
  [ -f "$build32/qvuninstall.exe" ] || { echo "no 32-bit build in $build32: qvuninstall is not drawn" >&2; return 0; }
  local key='HKLM\Software\Morlune\Quorvel Vadi\5' id="" tool
  # An installation is one whose folder holds bin\qv.exe.
  mkdir -p "$WINEPREFIX/drive_c/Quorvel Vadi 5/bin"
  : >"$WINEPREFIX/drive_c/Quorvel Vadi 5/bin/qv.exe"
  wine reg add "$key" /v BaseDir /d 'C:\Quorvel Vadi 5\' /f /reg:32 >/dev/null 2>&1
  wine reg add "$key" /v ProductCode /d '{00000000-0000-0000-0000-000000000005}' /f /reg:32 >/dev/null 2>&1
  wine "$build32/qvuninstall.exe" </dev/null >"$work/uninstall-$1.log" 2>&1 &
  tool=$!
  for _ in $(seq 120); do
    # xdotool fails while no such window is there yet.
    id="$(xdotool search --onlyvisible --name '^Avertissement$' 2>/dev/null | tail -1 || true)"
    [ -n "$id" ] && break
    sleep 0.5
  done
  if [ -n "$id" ]; then
    sleep 1
    timeout 30 import -window "$id" "$work/uninstall-$1.png" && keep "$work/uninstall-$1.png" "${2}qvuninstall-dialog.png"
  else
    echo "qvuninstall showed no warning box at $1 %:" >&2
    cat "$work/uninstall-$1.log" >&2
  fi
  timeout 60 wine "$build32/tests/qv_answer_dialog.exe" Avertissement Annuler >/dev/null 2>&1 || kill "$tool" 2>/dev/null || true
  wait "$tool" 2>/dev/null || true
  wine reg delete "$key" /f /reg:32 >/dev/null 2>&1
  return 0
}

# What Wine cannot draw as Windows does: bold text. Through DirectWrite,
# Wine draws the editor's bold text with the regular face's letters at the
# bold face's advances, so it looks thin and letter-spaced (the new items
# of the items page, at both scales). A 20-line program that paints
# "Segoe UI" bold into an image shows the same at a device pixel ratio of
# 1.25, 1.5 or 2; real files for both weights under that family name
# change nothing. Windows' own DirectWrite draws it bold.
for scale in 100 150; do
  prefix=windows-
  [ "$scale" = 100 ] || prefix="windows-$scale-"
  # The system DPI is read when each program starts.
  qv_wine_scale "$scale"
  draw_pages "$scale" "$prefix"
  draw_uninstall_box "$scale" "$prefix"
  draw_windows "$scale" "$prefix"
done
