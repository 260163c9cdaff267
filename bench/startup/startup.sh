#!/usr/bin/env bash
# Start-up time of the editor against a bare Qt window that shows one line
# of text (the floor), side by side, under Xvfb with a warm cache: from
# process start to the painted window, and to the process's end (which
# adds what the kernel does to take the process down).
#   bench/startup/startup.sh            (builds in build/)
#   BUILD_DIR=build-x bench/startup/startup.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
. "$root/scripts/lib.sh"
qv_install_missing xvfb
build="${BUILD_DIR:-$root/build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target qv_startup_editor qv_bare_window >/dev/null
stage="$(mktemp -d)"
mkdir -p "$stage/c/ProgramData"
echo "C: $stage/c" >"$stage/drives.map"
export QV_DRIVES="$stage/drives.map" QV_PROGRAMDATA="$stage/c/ProgramData" QV_REGISTRY="$stage/none.reg"
# A desktop's display server lives on between programs: its window manager
# and panels stay connected. A bare Xvfb resets itself whenever its last
# client leaves, that is between any two runs, and the next program's first
# connection waits for that reset (8 to 18 ms on a 2-core machine). Both
# are measured: the desktop's case first (-noreset), then the resetting one.
trap '[ -z "${QV_XVFB_PID:-}" ] || kill "$QV_XVFB_PID"; rm -rf "$stage"' EXIT
for mode in desktop resetting; do
  qv_start_xvfb 1280x900 $([ "$mode" = resetting ] || echo -noreset)
  if [ "$mode" = desktop ]; then
    echo "Display server kept between runs, as on a desktop:"
  else
    echo "Display server reset between runs:"
  fi
  DISPLAY="$QV_XVFB_DISPLAY" /usr/bin/python3 "$root/bench/startup/startup_runs.py" "${RUNS:-30}" \
    "$build/bench/startup/qv_bare_window" "$build/bench/startup/qv_startup_editor" -createbackup
  kill "$QV_XVFB_PID"
  QV_XVFB_PID=""
  echo
done
