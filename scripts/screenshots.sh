#!/usr/bin/env bash
# Draws every page and dialog of the editor into docs/screenshots/*.png
# (offscreen, on a staged host), to look at them as a user would: in French
# (decimal comma, grouped thousands, the French day and month names), at the
# window's default size, with every option of the pages ticked.
#   scripts/screenshots.sh            (builds in build/)
#   BUILD_DIR=build-x scripts/screenshots.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
"$root/scripts/setup.sh" run >&2
cmake -S "$root" -B "$build" -G Ninja >/dev/null
# The program's own locale and Qt's both read these.
export QV_LOCALE=fr_FR.UTF-8 LANG=fr_FR.UTF-8 LANGUAGE=fr
cmake --build "$build" --target qveditor_shots >&2
QT_QPA_PLATFORM=offscreen "$build/tests/qveditor_shots" "$root/docs/screenshots"
# The scheduling and advanced settings dialogs, the items page with sizes
# and icons, the source editor, the filters dialog and the item, folder and
# network browsers (the last against the test Samba server), drawn by the tests
# that need the output folder (label screenshot-folder).
cmake --build "$build" --target qv_editor_tests >&2
QV_SCREENSHOT_DIR="$root/docs/screenshots" QT_QPA_PLATFORM=offscreen \
  "$build/tests/qv_editor_tests" --qv_only=screenshot-folder >&2
