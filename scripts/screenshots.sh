#!/usr/bin/env bash
# Draws every page and dialog of the editor into docs/screenshots/*.png
# (offscreen, on a staged host), to look at them as a user would.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh" run >&2
cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
cmake --build "$root/build" --target qveditor_shots >&2
QT_QPA_PLATFORM=offscreen "$root/build/tests/qveditor_shots" "$root/docs/screenshots"
# The scheduling and advanced settings dialogs, drawn by a test that runs
# only when it is given the output folder.
cmake --build "$root/build" --target qv_editor_tests >&2
QV_SCREENSHOT_DIR="$root/docs/screenshots" QT_QPA_PLATFORM=offscreen \
  "$root/build/tests/qv_editor_tests" --gtest_filter='DialogScreenshots.*' >&2
# The items page with sizes and icons, the source editor and the filters
# dialog, drawn the same way.
QV_SCREENSHOT_DIR="$root/docs/screenshots" QT_QPA_PLATFORM=offscreen \
  "$root/build/tests/qv_editor_tests" --gtest_filter='ItemsPageScreenshots.*' >&2
