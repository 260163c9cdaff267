#!/usr/bin/env bash
# Draws the Windows build's pages and dialogs as Wine's Windows draws them
# into docs/screenshots/windows-*.png, beside the Linux ones that
# scripts/screenshots.sh draws from the same staged backup: in French, on a
# private Xvfb, in a fresh Wine prefix.
#   scripts/screenshots-windows.sh          (build-win64, made by scripts/test-windows.sh)
#   QV_WIN_BUILD_DIR=/tmp/x scripts/screenshots-windows.sh     (/tmp/x-64)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QV_WIN_BUILD_DIR:+$QV_WIN_BUILD_DIR-64}"
build="${build:-$root/build-win64}"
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
qv_start_xvfb

mkdir -p "$work/shots"
# Wine hands a program the QT_ variables only under a WINE prefix; its
# Windows locale follows LC_ALL, whether or not the host has that locale.
WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY="$QV_XVFB_DISPLAY" \
  WINEQT_QPA_PLATFORM=windows LC_ALL=fr_FR.UTF-8 \
  timeout 300 wine "$build/tests/qveditor_shots.exe" "$(WINEPREFIX="$work/prefix" winepath -w "$work/shots" 2>/dev/null)" \
  >"$work/shots.log" 2>&1 || { cat "$work/shots.log" >&2; exit 1; }
shopt -s nullglob
shots=("$work"/shots/*.png)
[ "${#shots[@]}" -gt 0 ] || { echo "no screenshot was drawn" >&2; cat "$work/shots.log" >&2; exit 1; }
for shot in "${shots[@]}"; do
  cp "$shot" "$root/docs/screenshots/windows-$(basename "$shot")"
  echo "$root/docs/screenshots/windows-$(basename "$shot")"
done
