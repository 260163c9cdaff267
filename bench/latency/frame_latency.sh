#!/usr/bin/env bash
# Event-loop latency of the window thread while three item-size computations
# count the tree of bench/size_walk.sh (generated there first).
#   bench/latency/frame_latency.sh [PARENT_FOLDER]   (default /var/tmp)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
tree="${1:-/var/tmp}/qv-size-bench"
[[ -f "$tree/.complete" ]] || { echo "generate the tree first: bench/size_walk.sh" >&2; exit 1; }
cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
cmake --build "$root/build" --target qv_frame_latency >/dev/null
# Three items: the whole tree (about 500,000 files), its flat folder of
# 100,000 files, and one branch of the fan-out.
QT_QPA_PLATFORM=offscreen "$root/build/bench/latency/qv_frame_latency" "$tree" "$tree/flat" "$tree/t00"
