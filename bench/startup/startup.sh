#!/usr/bin/env bash
# Start-up time of the editor against a bare Qt window, side by side, under
# Xvfb with a warm cache: from process start to the shown window.
#   bench/startup/startup.sh            (builds in build/)
#   BUILD_DIR=build-x bench/startup/startup.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
. "$root/scripts/lib.sh"
qv_install_missing hyperfine xvfb xauth
build="${BUILD_DIR:-$root/build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target qv_startup_editor qv_bare_window >/dev/null
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/c/ProgramData"
echo "C: $stage/c" >"$stage/drives.map"
export QV_DRIVES="$stage/drives.map" QV_PROGRAMDATA="$stage/c/ProgramData" QV_REGISTRY="$stage/none.reg"
xvfb-run -a -s "-screen 0 1280x900x24" hyperfine --warmup 3 --runs "${RUNS:-30}" -N \
  --export-markdown "$stage/startup.md" \
  "$build/bench/startup/qv_bare_window" \
  "$build/bench/startup/qv_startup_editor -createbackup"
cat "$stage/startup.md"
