#!/usr/bin/env bash
# The local repository at 2,000 and 20,000 definitions, side by side in one
# run:
#   - loading the catalogue against its parse floor (listing the folder,
#     reading every definition and record and parsing them with the JSON
#     library alone);
#   - `qvdef list` (the whole command, in one process) against one load;
#   - the editor's time to its window, editing one of those backups, against
#     a bare Qt window, and against the editor's start in a repository of 2.
#
#   bench/repository_reload.sh [SIZE...]        (2000 20000 by default)
#
# Builds the project's usual optimised tree (RelWithDebInfo, with the
# editor) in build-bench-repo/; libbenchmark-dev, hyperfine and Xvfb are
# installed when missing. The start-up runs on one private Xvfb kept between
# runs, as a desktop's display server is. RUNS sets hyperfine's runs (20).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/lib.sh"
qv_install_missing libbenchmark-dev hyperfine xvfb
build="$root/build-bench-repo"
sizes=("$@")
((${#sizes[@]})) || sizes=(2000 20000)

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_BUILD_GUI=ON \
  -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCHMARKS=ON >/dev/null
log="$(mktemp)"
ninja -C "$build" qv_repository_bench qv_startup_editor qv_bare_window >"$log" 2>&1 || {
  cat "$log"
  rm -f "$log"
  exit 1
}
rm -f "$log"
bench="$build/bench/qv_repository_bench"

work="$(mktemp -d)"
trap '[ -z "${QV_XVFB_PID:-}" ] || kill "$QV_XVFB_PID"; rm -rf "$work"' EXIT

# The catalogue: each size in a process of its own, on a repository it
# generates.
for n in "${sizes[@]}"; do
  echo "== Load and list, $n definitions" >&2
  QV_BENCH_BACKUPS="$n" "$bench" --benchmark_filter='BM_(Floor|Reload|List)$' \
    --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true \
    --benchmark_out="$work/load-$n.json" --benchmark_out_format=json >&2
done

# The editor's start: the window shown with one backup of each repository
# open, on a display server that lives on between the runs.
commands=("$build/bench/startup/qv_bare_window")
for n in 2 "${sizes[@]}"; do
  folder="$work/repo-$n"
  definition="$("$bench" --stage "$folder" "$n")"
  commands+=("QV_DRIVES='$folder/drives.map' QV_PROGRAMDATA='$folder/c/ProgramData' \
QV_REGISTRY='$folder/registry.reg' '$build/bench/startup/qv_startup_editor' '-editbackup:$definition'")
done
# A loaded machine may keep a first server from answering in time.
qv_start_xvfb 1280x900 -noreset || qv_start_xvfb 1280x900 -noreset
echo "== Editor start-up" >&2
DISPLAY="$QV_XVFB_DISPLAY" hyperfine --warmup 3 --runs "${RUNS:-20}" --export-json "$work/start.json" \
  "${commands[@]}" >&2

/usr/bin/python3 - "$work" "${sizes[@]}" <<'PY'
import json, statistics, sys
work, sizes = sys.argv[1], sys.argv[2:]
print("\nCatalogue (median of 9 interleaved runs, ms; wall-clock time, then the process's CPU time)")
print("%-12s %-5s %9s %9s %11s %9s %11s" % ("definitions", "", "floor", "load", "load/floor", "list", "list/load"))
for n in sizes:
    medians = [b for b in json.load(open("%s/load-%s.json" % (work, n)))["benchmarks"]
               if b.get("aggregate_name") == "median"]
    for clock, field in (("wall", "real_time"), ("CPU", "cpu_time")):
        runs = {b["run_name"]: b[field] for b in medians}
        floor, load, listing = runs["BM_Floor"], runs["BM_Reload"], runs["BM_List"]
        print("%-12s %-5s %9.1f %9.1f %11.2f %9.1f %11.2f" %
              (n if clock == "wall" else "", clock, floor, load, load / floor, listing, listing / load))
results = json.load(open("%s/start.json" % work))["results"]
medians = [statistics.median(r["times"]) * 1000 for r in results]
bare, editor = medians[0], medians[1:]
print("\nEditor start-up, to its shown window (median, ms)")
print("%-26s %9s %10s %14s" % ("", "time", "/ bare", "/ editor at 2"))
print("%-26s %9.1f %10.2f %14s" % ("bare Qt window", bare, 1.0, ""))
for n, t in zip(["2"] + sizes, editor):
    print("%-26s %9.1f %10.2f %14.2f" % ("editor, %s definitions" % n, t, t / bare, t / editor[0]))
PY
