#!/usr/bin/env bash
# qvuninstall, 32-bit, end to end under Wine: the earlier version is a real
# Windows Installer package (previous_version.wxs, built with wixl) that
# Wine's msiexec installs into the 32-bit registry view and Program Files
# (x86); qvuninstall must find it, ask, start the administration program
# (a fake that logs how it was started) and have msiexec remove the package
# with KEEPCONFIG=1, which the package's own removal action records.
#
#   uninstall_end_to_end.sh <32-bit build folder>
# Runs in the Wine prefix named by WINEPREFIX, which it changes.
set -euo pipefail

BUILD="$(cd "$1" && pwd)"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
: "${WINEPREFIX:?a prepared Wine prefix is needed}"

KEY='HKLM\Software\Morlune\Quorvel Vadi\5'
INSTALL_DIR="$WINEPREFIX/drive_c/Program Files (x86)/Quorvel Vadi 5"
ADMIN='"C:\Program Files (x86)\Quorvel Vadi 5\bin\qvadmin.exe"'
export QV_FAKE_ADMIN_LOG='C:\qvadmin-calls.log'
CALLS="$WINEPREFIX/drive_c/qvadmin-calls.log"

work="$(mktemp -d /tmp/qv-uninstall-e2e.XXXXXX)"
trap 'rm -rf "$work"' EXIT

failures=0
check() {  # check <description> <command...>
  local what="$1"; shift
  if "$@"; then
    echo "  ok    $what"
  else
    echo "  FAIL  $what"
    failures=$((failures + 1))
  fi
}
has() { grep -qF -- "$2" "$1"; }
lacks() { ! grep -qF -- "$2" "$1"; }
no_calls() { [ ! -s "$CALLS" ]; }
key_in_view() { wine reg query "$KEY" /reg:"$1" >/dev/null 2>&1; }
no_key_in_view() { ! key_in_view "$1"; }
quiet_run() {  # quiet_run <name>: qvuninstall with nothing to answer with
  set +e
  wine "$BUILD/qvuninstall.exe" </dev/null >"$work/$1.out" 2>"$work/$1.err"
  echo $? >"$work/$1.rc"
  set -e
}
rc_is() { [ "$(cat "$work/$1.rc")" = "$2" ]; }
# The fake logs each start as "<command line><TAB>show=<show state>".
UNLOAD_LINE="$ADMIN -unloadall"$'\t'"show=1"  # STARTF_USESHOWWINDOW, SW_SHOWNORMAL
first_call_unloads() { [ "$(sed -n 1p "$CALLS" | tr -d '\r')" = "$UNLOAD_LINE" ]; }
second_call_removes_keeping_config() {
  sed -n 2p "$CALLS" | tr -d '\r' | grep -qP -- '-installer-removal KEEPCONFIG=1\t'
}
empty() { [ ! -s "$1" ]; }

rm -f "$CALLS"

echo "== No earlier installation"
quiet_run none
check "ends with 0" rc_is none 0
check "asks nothing" empty "$work/none.err"
check "starts nothing" no_calls

echo "== An installation known only to the 64-bit view is not this tool's"
mkdir -p "$work/elsewhere/bin"
cp "$BUILD/tests/qv_fake_qvadmin.exe" "$work/elsewhere/bin/qv.exe"
elsewhere="Z:$(echo "$work/elsewhere" | tr / '\\')\\"
wine reg add "$KEY" /v BaseDir /d "$elsewhere" /f /reg:64 >/dev/null 2>&1
wine reg add "$KEY" /v ProductCode /d '{00000000-0000-0000-0000-000000000064}' /f /reg:64 >/dev/null 2>&1
quiet_run view64
check "ends with 0" rc_is view64 0
check "asks nothing" empty "$work/view64.err"
check "starts nothing" no_calls
wine reg delete "$KEY" /f /reg:64 >/dev/null 2>&1

echo "== A value of the wrong type, set with reg add in the 32-bit view"
wine reg add "$KEY" /v BaseDir /d "$elsewhere" /f /reg:32 >/dev/null 2>&1
wine reg add "$KEY" /v ProductCode /t REG_DWORD /d 5 /f /reg:32 >/dev/null 2>&1
quiet_run wrongtype
check "ends with 3" rc_is wrongtype 3
check "names the value" has "$work/wrongtype.err" "Type de données incorrect pour 'ProductCode'"
check "asks nothing" lacks "$work/wrongtype.err" "Avertissement"
check "starts nothing" no_calls
wine reg delete "$KEY" /f /reg:32 >/dev/null 2>&1

echo "== The earlier version, installed by msiexec from its package"
cp "$BUILD/tests/qv_fake_qvadmin.exe" "$work/qvadmin.exe"
cp "$BUILD/tests/qv_fake_qvadmin.exe" "$work/qv.exe"
(cd "$work" && wixl -a x86 -o previous.msi "$HERE/previous_version.wxs")
wine msiexec /i "$work/previous.msi" /qn
check "its key is in the 32-bit view" key_in_view 32
check "and not in the 64-bit view" no_key_in_view 64
check "its programs are in Program Files (x86)" test -f "$INSTALL_DIR/bin/qv.exe"

echo "== Unattended, the answer is Annuler"
quiet_run unattended
check "ends with 0" rc_is unattended 0
check "shows the warning" has "$work/unattended.err" "Une version précédente du logiciel a été détectée sur ce poste."
check "says it cancels" has "$work/unattended.err" "Aucun terminal pour répondre : Annuler."
check "starts nothing" no_calls
check "removes nothing" test -f "$INSTALL_DIR/bin/qv.exe"

echo "== OK typed on the console"
# A pseudo-terminal gives Wine a console; Enter is a carriage return there.
# The answer is typed once the program is up, through a FIFO held open
# until the program ends (an early end of input would read as Annuler).
mkfifo "$work/keys"
set +e
timeout 180 script -qec "wine '$BUILD/qvuninstall.exe'" /dev/null <"$work/keys" >"$work/console.raw" 2>&1 &
session=$!
exec 3>"$work/keys"
sleep 3
printf 'OK\r' >&3
wait $session
echo $? >"$work/console.rc"
exec 3>&-
set -e
# The console draws a space as a cursor move; the rest of its control
# sequences carry no text.
sed -e 's/\x1b\[1C/ /g' -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$work/console.raw" | tr -d '\r' >"$work/console.txt"
check "ends with 0" rc_is console 0
check "shows the accents as written" has "$work/console.txt" "version précédente du logiciel a été détectée"
check "shows no code page mix-up" lacks "$work/console.txt" "Ã"
check "offers OK and Annuler" has "$work/console.txt" "OK/Annuler [Annuler] :"
check "unloads the administration program first, shown normally" first_call_unloads
check "then the installer removes the package with KEEPCONFIG=1" second_call_removes_keeping_config
check "and nothing else was started" test "$(wc -l <"$CALLS")" -eq 2
check "the key is gone" no_key_in_view 32
check "the programs are gone" test ! -e "$INSTALL_DIR/bin/qv.exe"

echo "== On a desktop, the system's warning box (Wine's X11 driver under Xvfb)"
. "$(dirname "$0")/../../../scripts/lib.sh"
trap 'kill "${QV_XVFB_PID:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
qv_start_xvfb 1024x768 || exit 1
# A Wine session keeps the desktop it started with: end the headless one so
# that the next starts on the display, and stay on it until the end.
wineserver -k || true
wineserver -w || true
export DISPLAY="$QV_XVFB_DISPLAY"
desktop_run() {  # desktop_run <name> <button>: qvuninstall answered by a click
  local name="$1" button="$2"
  set +e
  timeout 120 wine "$BUILD/qvuninstall.exe" </dev/null >"$work/$name.out" 2>"$work/$name.err" &
  local tool=$!
  timeout 90 wine "$BUILD/tests/qv_answer_dialog.exe" Avertissement "$button" >"$work/$name.box.raw"
  echo $? >"$work/$name-click.rc"
  tr -d '\r' <"$work/$name.box.raw" >"$work/$name.box"
  wait $tool
  echo $? >"$work/$name.rc"
  set -e
}
rm -f "$CALLS"
wine msiexec /i "$work/previous.msi" /qn
check "the package is installed again" test -f "$INSTALL_DIR/bin/qv.exe"
desktop_run box-cancel Annuler
check "a box captioned Avertissement shows the warning" \
  has "$work/box-cancel.box" "Une version précédente du logiciel a été détectée sur ce poste."
check "with the buttons OK and Annuler" \
  bash -c "grep -qx \$'Button\tOK' '$work/box-cancel.box' && grep -qx \$'Button\tAnnuler' '$work/box-cancel.box'"
check "Annuler was clicked" rc_is box-cancel-click 0
check "Annuler ends with 0" rc_is box-cancel 0
check "and nothing is asked on the console" empty "$work/box-cancel.err"
check "nor started" no_calls
desktop_run box-ok OK
check "OK was clicked" rc_is box-ok-click 0
check "OK ends with 0" rc_is box-ok 0
check "OK unloads the administration program" first_call_unloads
check "then removes with KEEPCONFIG=1" second_call_removes_keeping_config
check "the key is gone" no_key_in_view 32
check "the programs are gone" test ! -e "$INSTALL_DIR/bin/qv.exe"
wineserver -k || true
wineserver -w || true
unset DISPLAY
kill "$QV_XVFB_PID" 2>/dev/null || true

if ((failures)); then
  echo "uninstaller end to end: $failures check(s) failed; console output in $work kept"
  trap - EXIT
  exit 1
fi
echo "uninstaller end to end: all checks passed"
