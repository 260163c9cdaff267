#!/usr/bin/env bash
# Loading the local repository against its physical floor (reading and
# parsing the same files with the JSON library alone), in one run.
#
#   bench/repository_reload.sh [extra Google Benchmark arguments]
#
# Builds the project's usual optimised tree (RelWithDebInfo) in build-bench-repo/
# (libbenchmark-dev is needed) and prints the median time of each and their
# ratio. QV_BENCH_BACKUPS sets the size of the generated repository (2000 by
# default).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-bench-repo"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_BUILD_GUI=OFF \
  -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCHMARKS=ON >/dev/null
log="$(mktemp)"
ninja -C "$build" qv_repository_bench >"$log" 2>&1 || { cat "$log"; rm -f "$log"; exit 1; }
rm -f "$log"

out="$(mktemp)"
trap 'rm -f "$out"' EXIT
"$build/bench/qv_repository_bench" --benchmark_repetitions=7 --benchmark_report_aggregates_only=true \
  --benchmark_out="$out" --benchmark_out_format=json "$@"

python3 - "$out" <<'PY'
import json, sys
runs = {b["run_name"]: b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]
        if b.get("aggregate_name") == "median"}
floor, reload = runs["BM_Floor"], runs["BM_Reload"]
print(f"\nfloor {floor:.1f} ms, Reload {reload:.1f} ms, ratio {reload / floor:.2f}")
PY
