#!/usr/bin/env bash
# Step 2 of scripts/test-windows.sh: the two cross builds, warnings as errors.
#  - 64-bit: the core, qvdef, the editor on a static Qt built from Debian's
#    sources (scripts/build-qt-windows.sh, kept outside the work tree and
#    shared by every checkout), every test program of the build, with a
#    libcurl built for the target (scripts/build-curl-windows.sh, kept in
#    the build folder);
#  - 32-bit: qvuninstall as shipped, the peers of its end-to-end run and
#    the test programs labelled "platform" (a 32-bit process sees the
#    registry views the other way round).
# The lists of test programs come from the builds' tests/test-programs.txt.
# Writes the seconds the Qt build took (0 when cached) to <64-bit dir>/qt-build-seconds.
#
#   scripts/windows/build.sh <64-bit build dir> <32-bit build dir>
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD="$1" BUILD32="$2"
. "$ROOT/scripts/lib.sh"

nice -n 10 "$ROOT/scripts/build-curl-windows.sh" "$ROOT/cmake/mingw-w64-x86_64.cmake" "$BUILD/deps/curl"
# QV_QT_CACHE names another folder for the Qt build than its default,
# keyed by the host Qt's version.
qt_started=$(date +%s)
QT_PREFIX="$(nice -n 10 "$ROOT/scripts/build-qt-windows.sh" "$ROOT/cmake/mingw-w64-x86_64.cmake" ${QV_QT_CACHE:+"$QV_QT_CACHE"})"
echo $(( $(date +%s) - qt_started )) >"$BUILD/qt-build-seconds"

nice -n 10 cmake -S "$ROOT" -B "$BUILD" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
  -DCURL_DIR="$BUILD/deps/curl/prefix/lib/cmake/CURL" -DCMAKE_PREFIX_PATH="$QT_PREFIX" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_BUILD_GUI=ON -DQV_WERROR=ON >/dev/null
programs="$(qv_test_programs "$BUILD")"
mapfile -t programs <<<"$programs"
nice -n 10 cmake --build "$BUILD" --target qvdef qvbackupeditor "${programs[@]}"

nice -n 10 cmake -S "$ROOT" -B "$BUILD32" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-i686.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_BUILD_GUI=OFF -DQV_WERROR=ON >/dev/null
programs32="$(qv_test_programs "$BUILD32" platform)"
mapfile -t programs32 <<<"$programs32"
nice -n 10 cmake --build "$BUILD32" --target qvuninstall qv_fake_qvadmin qv_answer_dialog "${programs32[@]}"
