#!/usr/bin/env python3
"""Runs the floor window and the editor in turns and prints, side by side,
the time from the process start to its painted window, the time to the
process's end, and the processor time of a run.

    startup_runs.py RUNS FLOOR EDITOR [EDITOR ARGUMENTS...]

The clock starts just before the process is started; each program writes
the painted time itself (first_paint_exit.h) on the descriptor it is given,
and ends at once.
"""
import os
import statistics
import sys
import time


def run_once(argv):
    read_end, write_end = os.pipe()
    os.set_inheritable(write_end, True)
    env = dict(os.environ, QV_BENCH_FD=str(write_end))
    t0 = time.monotonic_ns()
    env["QV_BENCH_T0"] = str(t0)
    pid = os.fork()
    if pid == 0:
        os.close(read_end)
        try:
            os.execve(argv[0], argv, env)
        finally:
            os._exit(127)
    os.close(write_end)
    _, status, usage = os.wait4(pid, 0)
    ended = time.monotonic_ns() - t0
    with os.fdopen(read_end, "rb") as pipe:
        text = pipe.read().decode().strip()
    if os.waitstatus_to_exitcode(status) != 0 or not text:
        sys.exit(f"{argv[0]} did not report a painted window (exit status {status})")
    return int(text) / 1e6, ended / 1e6, (usage.ru_utime + usage.ru_stime) * 1000


def main():
    runs = int(sys.argv[1])
    sides = {"floor": [sys.argv[2]], "editor": sys.argv[3:]}
    for _ in range(3):
        for argv in sides.values():
            run_once(argv)
    results = {name: [] for name in sides}
    # In turns, so that a disturbance of the machine falls on both sides.
    for _ in range(runs):
        for name, argv in sides.items():
            results[name].append(run_once(argv))
    columns = (("painted", 0), ("ended", 1), ("cpu", 2))
    for label, index in columns:
        floor = [r[index] for r in results["floor"]]
        editor = [r[index] for r in results["editor"]]
        for what, f in (("mean", statistics.mean), ("median", statistics.median), ("best", min)):
            if label == "cpu" and what != "mean":
                continue
            e, fl = f(editor), f(floor)
            print(f"{label:7} {what:6}: editor {e:6.1f} ms, floor {fl:6.1f} ms, editor / floor = {e / fl:.2f}x")


main()
