#!/usr/bin/python3
"""Power cuts during qvdef's repository operations, in a strict disk model.

Each scenario (one or several qvdef commands, one after the other, on the
staged repository of reliability_run.py) runs once under strace, which
records every call that changes the disk with the data written. From that
record the checker builds the states a power cut could leave, at each point
of the run, in a model stricter than ext4's:

  * file data not flushed by an fsync of the file is lost (a new file not
    flushed is empty, a file rewritten in place keeps its old content);
  * a change of a folder (a name created, linked, renamed, removed, a folder
    made or removed) reaches the disk only for sure once an fsync of that
    folder follows it (of both folders, for a rename between two); until
    then it may be kept or dropped, independently of the other changes not
    yet flushed, in any combination that can be replayed in the order the
    program made them.

Each state is materialised as the repository on the staged drive, then the
next program that opens it (qvdef list, which finishes a leftover journal)
must find: every definition whole and loadable, its file name its ID, each
record belonging to a definition (invariants of reliability_run.py), and
the whole repository as it was before the command being run or after it
(so nothing deleted comes back, nothing renamed is duplicated, no record
attaches to another backup, no leftover journal is replayed over newer
data). A command that ended (exit 0) must be on the disk whole: at the
points between two commands, only the state after the first is right.

Where the combinations at one point would be too many, a fixed sample of
them is taken (seeded, so that every run checks the same states).

Usage: crash_states.py QVDEF [--only NAME,...] [--samples N] [--quiet] [--keep-work]
Exit code: 0 no bad state, 1 bad states, 2 the harness could not run,
77 skipped (no strace, or tracing is not allowed here).
"""

import argparse
import collections
import hashlib
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import reliability_run as rr  # noqa: E402

WIN_DEF = rr.WIN_DATA + "\\" + rr.DEFS + "\\"

# Each scenario: commands run one after the other. Pairs show what a later
# command's flushes make of an earlier command's changes left unflushed.
SCENARIOS = [
    ("lock", [["lock", "Manuel"]]),
    ("normalize", [["normalize", WIN_DEF + "Manuel.qvdef"]]),
    ("import", [["import", "C:\\import\\Neuf.qvdef"]]),
    ("duplicate", [["duplicate", "Vacances", "Copie"]]),
    ("rename", [["rename", "Photos", "Photos 2014/2015"]]),
    ("delete", [["delete", "Photos"]]),
    # A new backup under the name of a deleted one: the old record must not
    # come back attached to it.
    ("delete, then duplicate under its name", [["delete", "Photos"], ["duplicate", "Vacances", "Photos"]]),
    # A new backup under the old name of a renamed one: the rename's journal
    # must not be replayed over it.
    ("rename, then duplicate under its old name", [["rename", "Photos", "Neu"], ["duplicate", "Vacances", "Photos"]]),
    ("rename, then lock", [["rename", "Photos", "Neu"], ["lock", "Neu"]]),
    ("delete, then import under its name", [["delete", "Vacances"], ["import", "C:\\import\\Neu.qvdef"],
                                            ["rename", "Neu", "Vacances"]]),
]

TRACED = ["open", "openat", "openat2", "creat", "write", "pwrite64", "writev", "pwritev", "pwritev2", "rename",
          "renameat", "renameat2", "link", "linkat", "unlink", "unlinkat", "mkdir", "mkdirat", "rmdir", "fsync",
          "fdatasync", "ftruncate", "truncate", "close", "symlink", "symlinkat", "copy_file_range", "sendfile",
          "fallocate", "sync_file_range", "syncfs", "sync"]
# Calls whose effect the model does not follow: one of them on the
# repository makes the run unfit for this check.
UNMODELLED = {"writev", "pwritev", "pwritev2", "truncate", "symlink", "symlinkat", "copy_file_range", "sendfile",
              "fallocate", "sync_file_range"}
WRITE_ARGS = re.compile(r'^\s*(\d+)<[^<>]*>(?:\(deleted\))?, "((?:[^"\\]|\\.)*)"(\.\.\.)?, (\d+)(?:, (\d+))?\s*$')
PROC_FD = re.compile(r"^/proc/(?:self|\d+)/fd/(\d+)$")


class HarnessError(Exception):
    pass


# ---------------------------------------------------------------------------
# The record of a run


def parse(path):
    """The calls of a trace, an unfinished call joined to its resumption."""
    calls, pending = [], {}
    with open(path, encoding="utf-8", errors="surrogateescape") as f:
        for line in f:
            line = line.rstrip("\n")
            m = re.match(r"^(\d+)\s+<\.\.\. ([a-z0-9_]+) resumed>(.*)$", line)
            if m:
                if m.group(1) not in pending:
                    continue
                name, head = pending.pop(m.group(1))
                line = "%s %s(%s%s" % (m.group(1), name, head, m.group(3))
            m = re.match(r"^(\d+)\s+([a-z0-9_]+)\((.*) <unfinished \.\.\.>$", line)
            if m:
                pending[m.group(1)] = (m.group(2), m.group(3))
                continue
            m = rr.LINE.match(line)
            if not m:
                continue
            args, sep, result = m.group(3).rpartition(") = ")
            if not sep:
                continue  # a call that did not return (the process ended)
            calls.append(rr.Call(m.group(1), m.group(2), 0, args, result))
    return calls


def ok(call):
    return not call.result.startswith("-1") and not call.result.startswith("?")


class Op:
    """One change of a folder."""

    def __init__(self, kind, index, paths, inode=None):
        self.kind, self.index, self.paths, self.inode = kind, index, paths, inode
        self.folders = {os.path.dirname(p) for p in paths}
        self.folders_left = set(self.folders)  # folders whose flush it still waits for
        self.forced_at = None  # the event index of the flush that makes it sure

    def describe(self, stage):
        return "%s %s" % (self.kind, " -> ".join(stage.short(p) for p in self.paths))


class Recording:
    """What the run did, as events numbered in order: changes of folders,
    and for each event the data of each file as flushed by then."""

    def __init__(self, root, tree):
        self.root = root
        self.live_files = dict(tree)  # path -> inode, as the run sees them
        self.live_dirs = set()
        for dirpath, dirnames, _ in os.walk(root):
            self.live_dirs.add(dirpath)
        self.content = {}  # inode -> bytes, live
        self.flushed = {}  # inode -> bytes, on the disk for sure
        for path, inode in tree.items():
            with open(path, "rb") as f:
                self.content[inode] = self.flushed[inode] = f.read()
        self.ops = []
        self.events = 0
        self.flushed_at = []  # per event: the flushed data after it (copy when it changed)
        self.boundaries = [0]  # the event count at the end of each command
        self.next_inode = 0
        self.unflushed_dirs = collections.defaultdict(list)  # folder -> ops not yet flushed

    def inside(self, path):
        return path == self.root or path.startswith(self.root + "/")

    def new_inode(self):
        self.next_inode += 1
        self.content["new%d" % self.next_inode] = b""
        return "new%d" % self.next_inode

    def add_op(self, op):
        self.ops.append(op)
        for folder in op.folders:
            self.unflushed_dirs[folder].append(op)

    def flush_dir(self, folder):
        for op in self.unflushed_dirs.pop(folder, []):
            op.folders_left.discard(folder)
            if not op.folders_left:
                op.forced_at = self.events

    def record(self, calls):
        fds = {}  # fd -> ("dir", path) | ("file", inode, [offset])
        for c in calls:
            changed = self.apply(c, fds)
            if changed is None:
                continue
            self.events += 1
            self.flushed_at.append(dict(self.flushed) if changed or not self.flushed_at else self.flushed_at[-1])
        self.boundaries.append(self.events)

    def apply(self, c, fds):
        """Follows one call; None when it changes nothing the model keeps,
        else whether it changed flushed data."""
        if not ok(c):
            return None
        paths = [rr.unescape(p) for p in re.findall(r'"((?:[^"\\]|\\.)*)"', c.args)]
        fd_paths = c.paths()
        if c.name in ("open", "openat", "openat2", "creat"):
            fd = c.fd_result()
            path = fd_paths[-1] if fd_paths else None
            if fd is None or path is None or not self.inside(path):
                if fd is not None:
                    fds.pop(fd, None)
                return None
            if "O_TMPFILE" in c.args:
                fds[fd] = ("file", self.new_inode(), [0])
                return None
            if "O_DIRECTORY" in c.args or path in self.live_dirs:
                fds[fd] = ("dir", path)
                return None
            inode = self.live_files.get(path)
            created = False
            if inode is None:
                if "O_CREAT" not in c.args and c.name != "creat":
                    return None
                inode = self.new_inode()
                self.live_files[path] = inode
                self.add_op(Op("create", self.events, [path], inode))
                created = True
            elif "O_TRUNC" in c.args or c.name == "creat":
                self.content[inode] = b""
            fds[fd] = ("file", inode, [len(self.content[inode]) if "O_APPEND" in c.args else 0])
            return False if created else None
        if c.name == "close":
            fds.pop(c.fd_arg(), None)
            return None
        if c.name in ("write", "pwrite64"):
            entry = fds.get(c.fd_arg())
            if entry is None or entry[0] != "file":
                return None
            m = WRITE_ARGS.match(c.args)
            if not m or m.group(3):
                raise HarnessError("write not followed: %s(%s)" % (c.name, c.args[:120]))
            data = rr.codecs.escape_decode(m.group(2).encode("utf-8", "surrogateescape"))[0]
            written = int(c.result.split()[0])
            data = data[:written]
            inode, offset = entry[1], entry[2]
            at = int(m.group(5)) if c.name == "pwrite64" else offset[0]
            old = self.content[inode]
            old = old + b"\0" * max(0, at - len(old))
            self.content[inode] = old[:at] + data + old[at + len(data):]
            if c.name == "write":
                offset[0] = at + len(data)
            return None
        if c.name == "ftruncate":
            entry = fds.get(c.fd_arg())
            if entry is None or entry[0] != "file":
                return None
            size = int(c.args.rsplit(",", 1)[1])
            self.content[entry[1]] = self.content[entry[1]][:size].ljust(size, b"\0")
            return None
        if c.name in ("fsync", "fdatasync"):
            entry = fds.get(c.fd_arg())
            if entry is None:
                return None
            if entry[0] == "dir":
                self.flush_dir(entry[1])
                return False
            self.flushed[entry[1]] = self.content[entry[1]]
            return True
        if c.name in ("sync", "syncfs"):
            raise HarnessError("%s is not followed by the model" % c.name)
        if not any(self.inside(p) for p in fd_paths):
            return None
        if c.name in UNMODELLED:
            raise HarnessError("%s on the repository is not followed by the model" % c.name)
        if c.name in ("link", "linkat"):
            source, target = fd_paths[0], fd_paths[-1]
            m = PROC_FD.match(paths[0]) if paths else None
            if m:
                entry = fds.get(m.group(1))
                if entry is None or entry[0] != "file":
                    raise HarnessError("link of an unknown descriptor: %s" % c.args)
                inode = entry[1]
                self.add_op(Op("link-inode", self.events, [target], inode))
            else:
                inode = self.live_files[source]
                self.add_op(Op("link", self.events, [source, target], inode))
            self.live_files[target] = inode
            return False
        if c.name in ("rename", "renameat", "renameat2"):
            source, target = fd_paths[0], fd_paths[-1]
            if source in self.live_dirs:
                raise HarnessError("rename of a folder is not followed by the model: %s" % source)
            self.live_files[target] = self.live_files.pop(source)
            self.add_op(Op("rename", self.events, [source, target]))
            return False
        if c.name in ("unlink", "unlinkat", "rmdir"):
            path = fd_paths[-1]
            if c.name == "rmdir" or "AT_REMOVEDIR" in c.args:
                self.live_dirs.discard(path)
                self.add_op(Op("rmdir", self.events, [path]))
            else:
                self.live_files.pop(path, None)
                self.add_op(Op("unlink", self.events, [path]))
            return False
        if c.name in ("mkdir", "mkdirat"):
            path = fd_paths[-1]
            self.live_dirs.add(path)
            self.add_op(Op("mkdir", self.events, [path]))
            return False
        return None


# ---------------------------------------------------------------------------
# Crash states


def replay(base_files, base_dirs, ops):
    """The tree after the kept changes, in their order; None when they
    cannot happen together (a name used before a change kept made it)."""
    files, dirs = dict(base_files), set(base_dirs)
    for op in ops:
        if op.kind in ("create", "link-inode", "link", "mkdir"):
            target = op.paths[-1]
            if target in files or target in dirs or os.path.dirname(target) not in dirs:
                return None
            if op.kind == "link" and op.paths[0] not in files:
                return None
            if op.kind == "mkdir":
                dirs.add(target)
            else:
                files[target] = op.inode if op.kind != "link" else files[op.paths[0]]
        elif op.kind == "rename":
            source, target = op.paths
            if source not in files or target in dirs or os.path.dirname(target) not in dirs:
                return None
            files[target] = files.pop(source)
        elif op.kind == "unlink":
            if op.paths[0] not in files:
                return None
            del files[op.paths[0]]
        elif op.kind == "rmdir":
            path = op.paths[0]
            if path not in dirs or any(os.path.dirname(p) == path for p in list(files) + list(dirs)):
                return None
            dirs.discard(path)
    return files, dirs


def crash_states(recording, max_states, sampling_seed):
    """(event point, kept changes) for each state to check, deduplicated by
    the tree they give."""
    out = []
    for point in range(recording.events + 1):
        done = [op for op in recording.ops if op.index < point]
        sure = [op for op in done if op.forced_at is not None and op.forced_at < point]
        open_ops = [op for op in done if op not in sure]
        n = len(open_ops)
        if n <= 12 and 2 ** n <= max_states:
            masks = range(2 ** n)
        else:
            rng = random.Random(f"{sampling_seed}/{point}")
            masks = {0, 2 ** n - 1} | {(2 ** k) - 1 for k in range(n + 1)}
            while len(masks) < max_states:
                masks.add(rng.getrandbits(n))
            masks = sorted(masks)
        for mask in masks:
            kept = sure + [op for i, op in enumerate(open_ops) if mask >> i & 1]
            kept.sort(key=lambda op: op.index)
            out.append((point, kept))
    return out


def tree_key(files, dirs, flushed, originals):
    h = hashlib.sha256()
    for path in sorted(files):
        inode = files[path]
        data = flushed.get(inode, originals.get(inode, b""))
        h.update(path.encode("utf-8", "surrogateescape") + b"\0" + hashlib.sha256(data).digest())
    for d in sorted(dirs):
        h.update(b"D" + d.encode("utf-8", "surrogateescape") + b"\0")
    return h.hexdigest()


def materialise(root, files, dirs, flushed):
    write_tree(root, ({path: flushed.get(inode, b"") for path, inode in files.items()}, dirs))


# ---------------------------------------------------------------------------


def snapshot_tree(root):
    files, dirs = {}, set()
    for dirpath, _, filenames in os.walk(root):
        dirs.add(dirpath)
        for name in filenames:
            path = os.path.join(dirpath, name)
            with open(path, "rb") as f:
                files[path] = f.read()
    return files, dirs


def write_tree(root, tree):
    files, dirs = tree
    if os.path.exists(root):
        shutil.rmtree(root)
    for d in sorted(dirs, key=len):
        os.makedirs(d, exist_ok=True)
    for path, data in files.items():
        with open(path, "wb") as f:
            f.write(data)


def run_scenario(runner, label, commands, samples, report):
    stage = runner.stage
    stage.reset()
    root = stage.root
    # Every file of the staged drive starts on the disk, whole.
    start_files, start_dirs = snapshot_tree(root)
    base_files = {p: "orig:" + p for p in start_files}
    rec = Recording(root, base_files)
    originals = {"orig:" + p: data for p, data in start_files.items()}

    # The clean run, traced, and the repository after each command.
    expected_trees = [(start_files, start_dirs)]
    trace = os.path.join(runner.logs, "crash-trace.txt")
    for args in commands:
        cmd = ["strace", "-f", "-yy", "-s", "4194304", "-o", trace, "-e",
               "trace=" + ",".join("?" + s for s in TRACED), runner.qvdef] + args
        p = subprocess.run(cmd, env=stage.env, cwd=stage.work, capture_output=True, timeout=120)
        runner.processes += 1
        if p.returncode != 0:
            raise HarnessError("%s: qvdef %s exits %d: %s" % (label, " ".join(args), p.returncode,
                                                              p.stderr.decode("utf-8", "replace").strip()[:200]))
        rec.record(parse(trace))
        expected_trees.append(snapshot_tree(root))

    # What the next program to open the repository finds in each of them.
    expected = []
    for tree in expected_trees:
        write_tree(root, tree)
        expected.append(rr.observe(runner))

    states = crash_states(rec, samples, label)
    checked = {}
    bad = 0
    distinct = 0
    for point, kept in states:
        replayed = replay(base_files, start_dirs, kept)
        if replayed is None:
            continue
        files, dirs = replayed
        flushed = rec.flushed_at[point - 1] if point > 0 else rec.flushed
        # The command running at this point, or the one just ended.
        command = next(i for i in range(1, len(rec.boundaries)) if point <= rec.boundaries[i])
        allowed = [command] if point == rec.boundaries[command] else [command - 1, command]
        if point == 0:
            allowed = [0]
        key = (tree_key(files, dirs, flushed, originals), tuple(allowed))
        if key in checked:
            continue
        distinct += 1
        materialise(root, files, dirs, dict(originals, **flushed))
        now = rr.observe(runner)
        problems = rr.invariants(now, runner)
        if len(allowed) == 1:
            whole = not rr.differences(now, expected[allowed[0]])
        else:
            a, b = expected[allowed[0]], expected[allowed[1]]
            whole = not rr.differences(now, a, loose=b) or not rr.differences(now, b, loose=a)
        if not whole:
            best = min((rr.differences(now, expected[i]) for i in allowed), key=len)
            problems.append("neither the state %s (%s)" % (
                " nor ".join("after command %d" % i if i else "before" for i in allowed), rr.clip(best)))
        checked[key] = problems
        if problems:
            bad += 1
            lost = [op for op in rec.ops if op.index < point and op not in kept]
            title = "%s: power cut after event %d of %d (%s)" % (label, point, rec.events, "; ".join(
                "qvdef " + " ".join(a) for a in commands))
            report.fail(title, ["changes of folders lost: %s" % (rr.clip([op.describe(stage) for op in lost], 4) or "none")] +
                        ["then: " + p for p in problems])
    report.counts["states"] += distinct
    report.counts["bad states"] += bad
    print("%s: %d events, %d changes of folders, %d states, %d bad" % (label, rec.events, len(rec.ops),
                                                                      distinct, bad))
    sys.stdout.flush()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("qvdef")
    parser.add_argument("--only", default="", help="scenarios whose label starts with one of these, comma-separated")
    parser.add_argument("--samples", type=int, default=64, help="states at most per point of a run")
    parser.add_argument("--keep-work", action="store_true")
    parser.add_argument("--quiet", action="store_true", help="the first bad states only")
    options = parser.parse_args()
    qvdef = os.path.abspath(options.qvdef)
    if not os.access(qvdef, os.X_OK):
        print("harness: no program at %s" % qvdef)
        return 2
    if shutil.which("strace") is None:
        print("strace is not installed: crash states not checked")
        return 77
    if subprocess.run(["strace", "-f", "-o", os.devnull, "true"], capture_output=True).returncode != 0:
        print("strace cannot trace here: crash states not checked")
        return 77
    only = [o for o in options.only.split(",") if o]
    started = time.monotonic()
    work = os.path.realpath(tempfile.mkdtemp(prefix="qv-crash-states-"))
    try:
        stage = rr.Stage(work)
        runner = rr.Runner(qvdef, stage)
        report = rr.Report()
        if options.quiet:
            shown = [0]
            fail = report.fail

            def quiet_fail(title, lines):
                shown[0] += 1
                if shown[0] <= 10:
                    fail(title, lines)
                else:
                    report.failed += 1
            report.fail = quiet_fail
        for label, commands in SCENARIOS:
            if only and not any(label.startswith(o) for o in only):
                continue
            try:
                run_scenario(runner, label, commands, options.samples, report)
            except HarnessError as e:
                print("harness: %s" % e)
                return 2
        c = report.counts
        print("== crash states: %d checked, %d bad; qvdef processes: %d; time: %.0f s" %
              (c["states"], c["bad states"], runner.processes, time.monotonic() - started))
        return 1 if c["bad states"] else 0
    finally:
        if options.keep_work:
            print("staged folders kept in %s" % work)
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Exception:
        import traceback
        traceback.print_exc()
        sys.exit(2)
