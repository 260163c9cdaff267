#!/usr/bin/env bash
# Start-up time of the editor against a bare Qt window that shows one line
# of text (the floor), side by side, under Xvfb with a warm cache: from
# process start to the shown window.
#   bench/startup/startup.sh            (builds in build/)
#   BUILD_DIR=build-x bench/startup/startup.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
. "$root/scripts/lib.sh"
qv_install_missing hyperfine xvfb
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
  DISPLAY="$QV_XVFB_DISPLAY" hyperfine --warmup 3 --runs "${RUNS:-30}" -N \
    --export-markdown "$stage/$mode.md" --export-json "$stage/$mode.json" \
    -n floor "$build/bench/startup/qv_bare_window" \
    -n editor "$build/bench/startup/qv_startup_editor -createbackup" >&2
  kill "$QV_XVFB_PID"
  QV_XVFB_PID=""
  if [ "$mode" = desktop ]; then
    echo "Display server kept between runs, as on a desktop:"
  else
    echo "Display server reset between runs:"
  fi
  cat "$stage/$mode.md"
  # The two figures side by side, and their ratio: the wall-clock mean,
  # median and best run, and the processor time of a run (user + system),
  # which other work on the machine disturbs least.
  /usr/bin/python3 - "$stage/$mode.json" <<'PY'
import json, statistics, sys
runs = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
editor, floor = runs["editor"], runs["floor"]
def figures(r):
    cpu = [u + s for u, s in zip(r["user"], r["system"])] if "user" in r and isinstance(r["user"], list) \
        else None
    return {"mean": r["mean"], "median": r["median"], "best": r["min"],
            "cpu": statistics.mean(cpu) if cpu else r["user"] + r["system"]}
e, f = figures(editor), figures(floor)
for what in ("mean", "median", "best", "cpu"):
    print(f"{what:6}: editor {e[what] * 1000:6.1f} ms, floor {f[what] * 1000:6.1f} ms, "
          f"editor / floor = {e[what] / f[what]:.2f}x")
PY
  echo
done
