#!/usr/bin/env bash
# Draws every page and dialog of the editor into docs/screenshots/*.png
# (offscreen, on a staged host), to look at them as a user would.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh" run >&2
cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
cmake --build "$root/build" --target qveditor_shots >&2
QT_QPA_PLATFORM=offscreen "$root/build/tests/qveditor_shots" "$root/docs/screenshots"
