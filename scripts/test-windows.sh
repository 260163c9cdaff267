#!/usr/bin/env bash
# Cross-builds for Windows with MinGW-w64 and tests under Wine, headless, in
# a private Wine prefix. Its steps, in scripts/windows/ and beside the tests:
#  1. setup.sh        installs what is missing with apt-get (as root or with
#                     sudo; the 32-bit Wine needs the i386 architecture);
#  2. build.sh        64-bit: the core, qvdef, the editor on a static Qt, the
#                     test programs; 32-bit: qvuninstall and the platform tests;
#  3. wine-prefix.sh  the Wine prefix and the tests' peers on the host;
#  4. run-tests.sh    every test program under Wine, each leaving out what
#                     its tests declare they need and Windows or Wine lacks;
#  5. end to end: qvdef (tests/qvdef/wine), qvuninstall against a Windows
#     Installer package (tests/uninstall/win32), then the Windows package
#     and the editor driven through the keyboard, the shell's browsers and
#     folder picker included (tests/editor/wine).
#
#   scripts/test-windows.sh            build dirs build-win64, build-win32
#   QV_WIN_BUILD_DIR=/tmp/x scripts/test-windows.sh     (/tmp/x-64, /tmp/x-32)
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
STEPS="$ROOT/scripts/windows"
if [ -n "${QV_WIN_BUILD_DIR:-}" ]; then
  BUILD="$QV_WIN_BUILD_DIR-64" BUILD32="$QV_WIN_BUILD_DIR-32"
else
  BUILD="$ROOT/build-win64" BUILD32="$ROOT/build-win32"
fi
START=$(date +%s)

"$STEPS/setup.sh"
"$STEPS/build.sh" "$BUILD" "$BUILD32"
. "$STEPS/wine-prefix.sh"
export QV_WINE_SUMMARY="$QV_WINE_PEERS/summary"
: >"$QV_WINE_SUMMARY"

failed=0
step() {  # step <description> <command...>: runs a step that may fail, and goes on
  local what="$1"; shift
  echo "---- $what"
  if "$@"; then
    echo "$what: passed" >>"$QV_WINE_SUMMARY"
  else
    failed=1
    echo "$what: FAILED" >>"$QV_WINE_SUMMARY"
  fi
}
step "test programs under Wine" "$STEPS/run-tests.sh" "$BUILD" "$BUILD32"
step "64-bit qvdef end to end" "$ROOT/tests/qvdef/wine/qvdef_end_to_end.sh" "$BUILD"
step "32-bit qvuninstall end to end" "$ROOT/tests/uninstall/win32/uninstall_end_to_end.sh" "$BUILD32"
package_and_editor() {
  "$ROOT/scripts/package-windows.sh" "$BUILD" "$BUILD32" "$BUILD/QuorvelVadi-windows.zip" &&
    "$ROOT/tests/editor/wine/package_and_editor_end_to_end.sh" "$BUILD/QuorvelVadi-windows.zip"
}
step "Windows package and editor end to end" package_and_editor
step "the shell's dialogs in the editor, end to end" "$ROOT/tests/editor/wine/shell_dialogs_end_to_end.sh" "$BUILD"

echo "==== Windows tests under Wine ($(wine --version 2>/dev/null)), $(( $(date +%s) - START )) s"
cat "$QV_WINE_SUMMARY"
echo "Qt for MinGW: $(cat "$BUILD/qt-build-seconds") s (0 when the cache already held it)"
exit $failed
