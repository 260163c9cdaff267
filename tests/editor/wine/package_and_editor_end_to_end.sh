#!/usr/bin/env bash
# The Windows package as a user gets it, under Wine's X11 driver on a
# private Xvfb: unpacked, each program run once, then the editor driven
# through the keyboard.
#  - started without a request, the editor shows only its error and ends
#    with 0 once it is acknowledged;
#  - -createbackup opens the window titled "Quorvel Vadi";
#  - a definition opened with -editbackup:"C:\..." and renamed through the
#    keyboard (Alt+N, the new name, Ctrl+S), the name drawn as it is typed,
#    reads back with qvdef.exe.
# Uses the caller's WINEPREFIX (scripts/test-windows.sh makes a fresh one).
#
#   tests/editor/wine/package_and_editor_end_to_end.sh <package zip>
set -uo pipefail
ZIP="$(realpath "$1")"
: "${WINEPREFIX:?a Wine prefix is needed}"
work="$(mktemp -d /tmp/qv-e2e.XXXXXX)"
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  [ -n "${QV_XVFB_PID:-}" ] && kill "$QV_XVFB_PID" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failed=0
check() {  # check <what> <command...>
  local what="$1"; shift
  if "$@"; then echo "  ok: $what"; else echo "  FAILED: $what"; failed=1; fi
}

(cd "$work" && cmake -E tar xf "$ZIP") || { echo "cannot unpack $ZIP"; exit 1; }
pkg="$work/QuorvelVadi"
check "the package holds the three programs and the read-me" \
  test -f "$pkg/qvbackupeditor.exe" -a -f "$pkg/qvdef.exe" -a -f "$pkg/qvuninstall.exe" -a -f "$pkg/LISEZMOI.txt"

# A private display.
. "$(dirname "$0")/../../../scripts/lib.sh"
qv_start_xvfb || exit 1
export DISPLAY="$QV_XVFB_DISPLAY"
wineserver -k >/dev/null 2>&1 || true  # the prefix's earlier server had no display

wait_window() {  # wait_window <seconds>: the id of a visible "Quorvel Vadi" window
  local deadline=$(( $(date +%s) + $1 )) id
  while [ "$(date +%s)" -lt "$deadline" ]; do
    id="$(xdotool search --onlyvisible --name '^Quorvel Vadi$' 2>/dev/null | tail -1)"
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.5
  done
  return 1
}
exit_code=""
wait_exit() {  # wait_exit <pid> <seconds>: sets exit_code (124 when it had to be stopped)
  local deadline=$(( $(date +%s) + $2 ))
  while kill -0 "$1" 2>/dev/null; do
    if [ "$(date +%s)" -ge "$deadline" ]; then
      kill "$1" 2>/dev/null; wait "$1" 2>/dev/null; exit_code=124; return
    fi
    sleep 0.2
  done
  wait "$1"; exit_code=$?
}
quietly() { "$@" >/dev/null 2>&1; }

echo "== qvdef.exe and qvuninstall.exe run once"
check "qvdef.exe help ends with 0" quietly wine "$pkg/qvdef.exe" help
wine "$pkg/qvuninstall.exe" </dev/null >"$work/uninstall.out" 2>&1
check "qvuninstall.exe with nothing to remove ends with 0" test $? -eq 0

echo "== the editor without a request"
wine "$pkg/qvbackupeditor.exe" >"$work/none.out" 2>&1 &
pid=$!
if id="$(wait_window 90)"; then
  timeout 30 import -window root "$work/none.png" 2>/dev/null || true
  [ -n "${QV_WINDOWS_SHOTS:-}" ] && timeout 30 import -window "$id" "$QV_WINDOWS_SHOTS/windows-no-request.png"
  # Without a window manager the activation may be refused; Wine has
  # given the dialog the keyboard anyway.
  sleep 1
  xdotool windowactivate --sync "$id" 2>/dev/null
  xdotool key --clearmodifiers Return 2>/dev/null
fi
wait_exit $pid 60
check "its error is shown and acknowledged, then it ends with 0 ($exit_code)" test "$exit_code" = 0

echo "== -createbackup"
wine "$pkg/qvbackupeditor.exe" -createbackup >"$work/create.out" 2>&1 &
pid=$!
if id="$(wait_window 90)"; then
  echo "  ok: the window titled Quorvel Vadi opens"
  # QV_WINDOWS_SHOTS names a folder for the window as Wine draws it.
  [ -n "${QV_WINDOWS_SHOTS:-}" ] && { sleep 2; timeout 30 import -window "$id" "$QV_WINDOWS_SHOTS/windows-new-backup.png"; }
else
  echo "  FAILED: the window titled Quorvel Vadi opens"; failed=1
fi
kill "$pid" 2>/dev/null; wineserver -k >/dev/null 2>&1 || true

echo "== -editbackup, renamed through the keyboard"
mkdir -p "$WINEPREFIX/drive_c/e2e"
sed -e 's/"name": ""/"name": "Photos"/' -e 's/"id": ""/"id": "Photos"/' "$(dirname "$0")/../../repository/reliability/definition_template.json" \
  >"$WINEPREFIX/drive_c/e2e/Photos.qvdef"
entry="$(wine "$pkg/qvdef.exe" import 'C:\e2e\Photos.qvdef' 2>"$work/import.err" | tr -d '\r')"
file="${entry#*$'\t'}"
check "the definition is imported into the repository" test -n "$entry" -a "$file" != "$entry"
# A batch file holds the command line as a user types it, the path in its
# quotes: wine's own argument passing would escape them.
printf '@"%s" -editbackup:"%s"\r\n' "$(winepath -w "$pkg/qvbackupeditor.exe" 2>/dev/null)" "$file" \
  >"$WINEPREFIX/drive_c/e2e/edit.bat"
wine cmd /c 'C:\e2e\edit.bat' >"$work/edit.out" 2>&1 &
pid=$!
if id="$(wait_window 90)"; then
  sleep 1
  xdotool windowactivate --sync "$id" 2>/dev/null
  xdotool key --clearmodifiers alt+n ctrl+a 2>/dev/null
  sleep 1
  timeout 30 import -window "$id" "$work/before-typing.png" 2>/dev/null || true
  xdotool type --delay 50 "Photos 2027" 2>/dev/null
  sleep 2
  timeout 30 import -window "$id" "$work/after-typing.png" 2>/dev/null || true
  # Typing must show: a font engine that misplaces the line once drew
  # every edit field empty while the keys still reached it (0 pixels
  # changed then, about 500 when " 2027" is drawn).
  changed="$(compare -metric AE -fuzz 20% "$work/before-typing.png" "$work/after-typing.png" null: 2>&1 |
             awk '{ printf "%d", $1 }')"
  check "the typed name is drawn in its field ($changed pixels changed)" test "${changed:-0}" -ge 100
  timeout 30 import -window root "$work/edit.png" 2>/dev/null || true
  [ -n "${QV_WINDOWS_SHOTS:-}" ] && timeout 30 import -window "$id" "$QV_WINDOWS_SHOTS/windows-renamed-before-save.png"
  xdotool key --clearmodifiers ctrl+s 2>/dev/null
fi
wait_exit $pid 60
check "the save closes the window and ends with 0 ($exit_code)" test "$exit_code" = 0
wine "$pkg/qvdef.exe" list 2>/dev/null | tr -d '\r' >"$work/list.out"
check "the repository lists the new name" grep -qP '\tPhotos 2027\t' "$work/list.out"
check "the old name is gone" bash -c "! grep -qP '\tPhotos\t' '$work/list.out'"
renamed="$(grep -P '\tPhotos 2027\t' "$work/list.out" | cut -f1)"
if [ -n "$renamed" ]; then
  shown="$(wine "$pkg/qvdef.exe" show "${file%\\*}\\Photos 2027.qvdef" 2>&1 | tr -d '\r')"
  check "qvdef.exe show reads the saved definition with its new name" grep -q '"Photos 2027"' <<<"$shown"
  check "and its source as it was" grep -qF 'C:\\Documents' <<<"$shown"
fi
if ((failed)) || [ -n "${QV_E2E_KEEP:-}" ]; then
  echo "---- outputs"; tail -n 5 "$work"/*.out "$work/import.err" 2>/dev/null
  [ -n "${QV_E2E_KEEP:-}" ] && cp "$work"/*.png "$QV_E2E_KEEP"/ 2>/dev/null
fi
exit $failed
