#!/usr/bin/python3
"""Reliability run of qvdef's repository operations.

Each operation runs on a small staged repository:

  * killed (SIGKILL, through strace) on entering each system call of it that
    changes the disk (the close of a file it wrote included), then run again;
  * with EIO, then ENOSPC, returned by each of those calls, then run again;
  * with EIO returned by each call that reads the repository (the stat
    family, an open for reading, read, getdents, readlink), then run again:
    an error is never taken for an absent or empty file;

and pairs of operations that conflict run at the same time, in a loop.

After the faulty run, the next program that opens the repository (qvdef
list) must find either the state before the operation or the state after
it: every definition loads, its file name is its ID, IDs are unique (ASCII
letters folded), each record belongs to a definition, nothing is lost or
comes back. After the retry the repository must be in the state a clean run
of the operation leaves; the report files of a deleted backup are gone by
then (a delete that could not delete them keeps them in its journal, and
the next program that opens the repository finishes it). A faulty run that
exits must exit 1 with a message, or 0 with the operation done (an
operation of one step that exits 1 has not done it; one of several steps
may be finished by the next program that opens the repository). For the
pairs, at most one operation of a conflicting pair succeeds, and the final
state is one that the successful operations reach when run one after the
other.

Usage: reliability_run.py QVDEF [--only OP,...] [--kinds kill,EIO,ENOSPC,read-EIO]
                              [--iterations N] [--no-faults] [--no-pairs]
                              [--keep-work]
QV_RELIABILITY_QUICK=1 runs fewer pair iterations.
Exit code: 0 no bad outcome, 1 bad outcomes, 2 the harness could not run.
"""

import argparse
import codecs
import collections
import copy
import itertools
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))

# System calls that change the disk (or, for open, may: only those that open
# for writing count). A leading "?" lets strace accept names that this
# architecture does not have.
SYSCALLS = [
    "open", "openat", "openat2", "creat", "write", "pwrite64", "writev", "pwritev", "pwritev2",
    "rename", "renameat", "renameat2", "link", "linkat", "unlink", "unlinkat", "mkdir", "mkdirat",
    "rmdir", "fsync", "fdatasync", "sync_file_range", "ftruncate", "truncate", "fchmod", "fchmodat",
    "chmod", "fchown", "fchownat", "chown", "symlink", "symlinkat", "copy_file_range", "sendfile",
    "fallocate", "utimensat", "setxattr", "fsetxattr", "removexattr",
]
# The close of a file written is a target too (traced, and kept when it
# closes a file that the process opened for writing), but no change to delay.
TRACE_SET = ",".join("?" + s for s in SYSCALLS + ["close"])
# The calls that read what the repository holds.
READ_SYSCALLS = [
    "stat", "lstat", "newfstatat", "fstatat64", "statx", "fstat", "access", "faccessat", "faccessat2", "open",
    "openat", "openat2", "read", "pread64", "readv", "preadv", "preadv2", "getdents", "getdents64", "readlink",
    "readlinkat",
]
READ_TRACE_SET = ",".join("?" + s for s in READ_SYSCALLS)
OPEN_CALLS = {"open", "openat", "openat2", "creat"}
FD_CALLS = {"write", "pwrite64", "writev", "pwritev", "pwritev2", "fsync", "fdatasync", "sync_file_range",
            "ftruncate", "fchmod", "fchown", "fallocate", "fsetxattr", "sendfile", "copy_file_range", "close",
            "fstat", "read", "pread64", "readv", "preadv", "preadv2", "getdents", "getdents64"}
OPEN_FOR_WRITING = re.compile(r"O_WRONLY|O_RDWR|O_CREAT|O_TRUNC|O_TMPFILE|O_APPEND")

KINDS = ["kill", "EIO", "ENOSPC", "read-EIO"]
DATA = os.path.join("ProgramData", "Quorvel Vadi", "5")
DEFS = "BackupDefinitions"
EXECS = "BackupExecutions"
REPORTS = "LocalCBA"
WIN_DATA = "C:\\ProgramData\\Quorvel Vadi\\5"

# The operations, with whether running one again after it succeeded still
# succeeds.
OPERATIONS = [
    ("import", ["import", "C:\\import\\Neuf.qvdef"], False),
    ("rename", ["rename", "Photos", "Photos 2014/2015"], False),
    ("duplicate", ["duplicate", "Vacances", "Copie"], False),
    ("delete", ["delete", "Photos"], False),
    ("lock", ["lock", "Manuel"], True),
    ("unlock", ["unlock", "Vacances"], True),
    # The editor's save: the whole document written back in place.
    ("normalize", ["normalize", WIN_DATA + "\\" + DEFS + "\\Manuel.qvdef"], True),
]

# The operations of several steps, which a journal finishes at the next
# open of the repository when a step after the first fails.
JOURNALED = {"rename", "delete"}

PAIRS = [
    ("rename || duplicate onto the same new name", ["rename", "Photos", "Neu"], ["duplicate", "Vacances", "Neu"]),
    ("lock || delete", ["lock", "Photos"], ["delete", "Photos"]),
    ("duplicate || duplicate onto the same new name", ["duplicate", "Vacances", "Neu"],
     ["duplicate", "Manuel", "Neu"]),
    ("import || duplicate onto the same ID", ["import", "C:\\import\\Neu.qvdef"], ["duplicate", "Vacances", "Neu"]),
    ("rename || rename onto the same new name", ["rename", "Photos", "Neu"], ["rename", "Manuel", "Neu"]),
    # Different files here, the same ID for the product.
    ("rename || rename onto names that differ in case", ["rename", "Photos", "Neu"], ["rename", "Manuel", "NEU"]),
    ("delete || rename", ["delete", "Photos"], ["rename", "Photos", "Neu"]),
    # The editor's save against the changes another program makes to the
    # same backup meanwhile: neither may undo the other.
    ("normalize || lock", ["normalize", WIN_DATA + "\\" + DEFS + "\\Manuel.qvdef"], ["lock", "Manuel"]),
    ("normalize || rename", ["normalize", WIN_DATA + "\\" + DEFS + "\\Manuel.qvdef"], ["rename", "Manuel", "Neu"]),
]


def fold(text):
    """ASCII letters without case, every other character as it is."""
    return "".join(chr(ord(c) + 32) if "A" <= c <= "Z" else c for c in text)


def unescape(text):
    """A string as strace printed it, back to its text."""
    raw = codecs.escape_decode(text.encode("utf-8", "surrogateescape"))[0]
    return raw.decode("utf-8", "replace")


# ---------------------------------------------------------------------------
# The staged repository


class Stage:
    """A host with drive C: in WORK/c and the repository in its ProgramData."""

    def __init__(self, work):
        self.work = work
        self.root = os.path.join(work, "c")
        self.data = os.path.join(self.root, DATA)
        self.pristine = os.path.join(work, "pristine")
        with open(os.path.join(HERE, "definition_template.json"), encoding="utf-8") as f:
            self.template = json.load(f)
        with open(os.path.join(work, "drives.map"), "w", encoding="utf-8") as f:
            f.write('C: "%s"\n' % self.root)
        os.makedirs(os.path.join(work, "home"), exist_ok=True)
        self.env = dict(os.environ)
        self.env.update({
            "QV_DRIVES": os.path.join(work, "drives.map"),
            "QV_PROGRAMDATA": os.path.join(self.root, "ProgramData"),
            "QV_REGISTRY": os.path.join(work, "registry.reg"),
            "QV_PIPE_DIR": os.path.join(work, "pipes"),
            "HOME": os.path.join(work, "home"),
            "XDG_DATA_HOME": os.path.join(work, "home", "data"),
            "XDG_CONFIG_HOME": os.path.join(work, "home", "config"),
            "TZ": "UTC",
            "LC_ALL": "C.UTF-8",
        })
        self._build_pristine()
        self.pristine_definitions = set(os.listdir(os.path.join(self.pristine, DATA, DEFS)))

    def definition(self, name, ident, **changes):
        doc = copy.deepcopy(self.template)
        doc["config"]["name"] = name
        doc["config"]["id"] = ident
        for key, value in changes.items():
            if key == "target":
                doc["config"]["target"]["pathName"] = value
            else:
                doc[key] = value
        return doc

    def record(self, ident, runs):
        execs = []
        for n, when in enumerate(runs, 1):
            execs.append({"execDate": when, "execDuration": 61 * n, "completed": True, "copiedFiles": 3 * n,
                          "errors": 0, "scannedFilesOnSource": 10, "scannedFilesOnTarget": 5, "deletedFiles": 0,
                          "processedBytes": 1024 * n,
                          "reportPath": "%s\\%s\\%s\\rapport-%d.txt" % (WIN_DATA, REPORTS, ident, n)})
        return {"lastExecInformation": {"completed": True, "execDate": runs[-1], "processID": 0},
                "allExecs": execs, "engine": {"kept": True}}

    def _write(self, relative, doc, compact=False):
        path = os.path.join(self.pristine, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        text = json.dumps(doc, separators=(",", ":")) if compact else json.dumps(doc, indent=1)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)

    def _build_pristine(self):
        d = lambda ident: os.path.join(DATA, DEFS, ident + ".qvdef")
        r = lambda ident: os.path.join(DATA, EXECS, ident + ".qvexec")
        self._write(d("Photos"), self.definition("Photos", "Photos"))
        self._write(r("Photos"), self.record("Photos", [1767290400, 1767376800]))
        self._write(d("Vacances"), self.definition("Vacances", "Vacances", locked=True, target="F:\\Vacances"))
        self._write(r("Vacances"), self.record("Vacances", [1767463200]))
        # Written on one line: the editor's save rewrites it.
        self._write(d("Manuel"), self.definition("Manuel", "Manuel", target="G:\\Manuel"), compact=True)
        self._write(d("Été 2024"), self.definition("Été 2024", "Été 2024", target="H:\\Été"))
        self._write(r("Été 2024"), {"lastExecInformation": {"completed": False, "execDate": 1767549600,
                                                            "processID": 0}})
        for ident, runs in (("Photos", 2), ("Vacances", 1)):
            for n in range(1, runs + 1):
                path = os.path.join(self.pristine, DATA, REPORTS, ident, "rapport-%d.txt" % n)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w", encoding="utf-8") as f:
                    f.write("Rapport %d de %s\n" % (n, ident))
        self._write(os.path.join("import", "Neuf.qvdef"), self.definition("Neuf", "Neuf", target="I:\\Neuf"))
        self._write(os.path.join("import", "Neu.qvdef"), self.definition("Neu", "Neu", target="J:\\Importée"))

    def reset(self):
        if os.path.exists(self.root):
            shutil.rmtree(self.root)
        shutil.copytree(self.pristine, self.root, symlinks=True)

    def short(self, path):
        """A host path under the staged drive, as short as it reads well."""
        for base in (self.data, self.root):
            if path == base or path.startswith(base + "/"):
                return os.path.relpath(path, base)
        return path


# ---------------------------------------------------------------------------
# Running qvdef


class Runner:
    def __init__(self, qvdef, stage):
        self.qvdef = qvdef
        self.stage = stage
        self.processes = 0
        self.logs = os.path.join(stage.work, "logs")
        os.makedirs(self.logs, exist_ok=True)

    def command(self, args, strace=None, trace_set=TRACE_SET):
        cmd = [self.qvdef] + args
        if strace is not None:
            # strace does not deliver an injected signal when it filters with
            # seccomp-bpf.
            fast = [] if any("signal=" in a for a in strace[1]) else ["--seccomp-bpf"]
            cmd = ["strace", "-f"] + fast + ["-y", "-o", strace[0], "-e", "trace=" + trace_set] + strace[1] + cmd
        return cmd

    def run(self, args, strace=None, timeout=60, trace_set=TRACE_SET):
        self.processes += 1
        try:
            p = subprocess.run(self.command(args, strace, trace_set), env=self.stage.env, cwd=self.stage.work,
                               capture_output=True, timeout=timeout)
            return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")
        except subprocess.TimeoutExpired:
            return None, "", "(no end after %d s)" % timeout

    def start(self, args, strace=None):
        self.processes += 1
        return subprocess.Popen(self.command(args, strace), env=self.stage.env, cwd=self.stage.work,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def finish(process, timeout=60):
    try:
        out, err = process.communicate(timeout=timeout)
        return process.returncode, out.decode("utf-8", "replace"), err.decode("utf-8", "replace")
    except subprocess.TimeoutExpired:
        process.kill()
        process.communicate()
        return None, "", "(no end after %d s)" % timeout


def describe_exit(rc, err):
    first = err.strip().splitlines()[0] if err.strip() else ""
    if rc is None:
        return "hung"
    if rc == 0:
        return "rc 0"
    return "rc %d%s" % (rc, (' "%s"' % first[:110]) if first else ", no message")


def failure_problems(rc, err):
    """What is wrong with the way a run reported its failure, if anything."""
    if rc is None:
        return ["did not end: " + err]
    if rc in (0, 1) and "terminate called" not in err:
        if rc == 1 and not err.strip():
            return ["exit 1 without a message"]
        return []
    return ["ended abnormally: %s" % describe_exit(rc, err)]


# ---------------------------------------------------------------------------
# Traces


class Call:
    def __init__(self, pid, name, index, args, result):
        self.pid, self.name, self.index, self.args, self.result = pid, name, index, args, result

    def paths(self):
        fd_paths = [unescape(p) for p in re.findall(r"<([^<>]*)>", self.args)]
        if self.name in FD_CALLS:
            if self.name in ("sendfile", "copy_file_range"):
                return fd_paths
            first = re.match(r"\s*\d+<([^<>]*)>", self.args)
            return [unescape(first.group(1))] if first else []
        paths = []
        pending_dir = None
        for m in re.finditer(r'(\w+<([^<>]*)>)|"((?:[^"\\]|\\.)*)"', self.args):
            if m.group(1):
                pending_dir = unescape(m.group(2))
            else:
                p = unescape(m.group(3))
                paths.append(p if p.startswith("/") or not pending_dir else os.path.join(pending_dir, p))
        return paths

    def under(self, root):
        return any(p == root or p.startswith(root + "/") for p in self.paths())

    def changes_disk(self, root):
        if self.name in OPEN_CALLS and not OPEN_FOR_WRITING.search(self.args):
            return False
        if self.name not in SYSCALLS:
            return False
        return self.under(root)

    def reads(self, root):
        if self.name in OPEN_CALLS and OPEN_FOR_WRITING.search(self.args):
            return False
        return self.name in READ_SYSCALLS and self.under(root)

    def fd_result(self):
        """The descriptor an open returned, if any."""
        m = re.match(r"\s*(\d+)<", self.result)
        return m.group(1) if m else None

    def fd_arg(self):
        m = re.match(r"\s*(\d+)<", self.args)
        return m.group(1) if m else None

    def describe(self, stage):
        return "%s #%d [%s]" % (self.name, self.index, " -> ".join(stage.short(p) for p in self.paths()))


LINE = re.compile(r"^(\d+)\s+([a-z0-9_]+)\((.*)$")


def parse_trace(path):
    """The calls of a trace, numbered per process and system call as strace's
    when= counts them, and how the trace ended."""
    calls = []
    counts = collections.Counter()
    killed = injected = None
    with open(path, encoding="utf-8", errors="surrogateescape") as f:
        for line in f:
            line = line.rstrip("\n")
            if "+++ killed by SIGKILL" in line and calls:
                killed = calls[-1]
                continue
            m = LINE.match(line)
            if not m:
                continue
            pid, name, rest = m.group(1), m.group(2), m.group(3)
            args, sep, result = rest.rpartition(") = ")
            if not sep:
                args, result = rest, ""
            counts[(pid, name)] += 1
            calls.append(Call(pid, name, counts[(pid, name)], args, result))
            if "(INJECTED)" in result:
                injected = calls[-1]
    return calls, killed, injected


# ---------------------------------------------------------------------------
# What the repository holds


def read_document(path):
    try:
        with open(path, "rb") as f:
            data = f.read()
        return json.loads(data.decode("utf-8-sig"))
    except (OSError, ValueError):
        return None


class Snapshot:
    """The files of the repository, and what qvdef list makes of them."""

    def __init__(self, stage, list_result):
        self.list_rc, list_out, self.list_err = list_result
        self.rows = []
        for line in list_out.splitlines()[1:]:
            fields = line.split("\t")
            self.rows.append(tuple(fields[:4]))
        self.rows.sort()
        self.definitions = {}  # file name -> (document or None, text to compare)
        self.records = {}
        self.visible = set()  # every other visible entry of the data folder
        self.hidden = set()
        for dirpath, dirnames, filenames in os.walk(stage.data):
            rel = os.path.relpath(dirpath, stage.data)
            for name in dirnames + filenames:
                entry = os.path.normpath(os.path.join(rel, name))
                if any(part.startswith(".") for part in entry.split(os.sep)):
                    self.hidden.add(entry)
                    continue
                folder = os.path.dirname(entry)
                full = os.path.join(stage.data, entry)
                if folder in (DEFS, EXECS) and os.path.isfile(full):
                    doc = read_document(full)
                    if doc is not None and folder == DEFS and name not in stage.pristine_definitions \
                            and isinstance(doc, dict):
                        # A new definition's creation date is the moment it was made.
                        masked = dict(doc)
                        masked.pop("creationDate", None)
                    else:
                        masked = doc
                    text = json.dumps(masked, sort_keys=True) if doc is not None else "unreadable"
                    (self.definitions if folder == DEFS else self.records)[name] = (doc, text)
                else:
                    self.visible.add(entry + ("/" if name in dirnames else ""))


LOCK_FILE = "qvrepository.lock"


def observe(runner):
    """What the next program that opens the repository finds."""
    return Snapshot(runner.stage, runner.run(["list"]))


def invariants(snap, runner):
    problems = []
    if snap.list_rc != 0:
        problems.append("qvdef list fails: %s" % describe_exit(snap.list_rc, snap.list_err))
    listed = collections.Counter(row[0] for row in snap.rows)
    seen = {}
    files = 0
    for name, (doc, _) in sorted(snap.definitions.items()):
        if name == LOCK_FILE:
            continue  # the repository's lock lives there for good, empty
        if not name.endswith(".qvdef"):
            problems.append("stray visible file %s/%s" % (DEFS, name))
            continue
        files += 1
        ident = doc.get("config", {}).get("id") if isinstance(doc, dict) and \
            isinstance(doc.get("config"), dict) else None
        if not isinstance(ident, str) or listed[ident] == 0:
            path = os.path.join(runner.stage.data, DEFS, name)
            rc, out, err = runner.run(["show", path])
            problems.append("%s does not load (qvdef show: %s)" % (name, describe_exit(rc, err)))
            continue
        if name[:-len(".qvdef")] != ident:
            problems.append("%s holds the ID \"%s\"" % (name, ident))
        if fold(ident) in seen:
            problems.append("one ID, ASCII case folded, for %s and %s" % (seen[fold(ident)], name))
        seen[fold(ident)] = name
    if snap.list_rc == 0 and len(snap.rows) != files:
        problems.append("qvdef list shows %d backups for %d definition files" % (len(snap.rows), files))
    for name in sorted(snap.records):
        if not name.endswith(".qvexec"):
            problems.append("stray visible file %s/%s" % (EXECS, name))
        elif fold(name[:-len(".qvexec")]) not in seen:
            problems.append("record %s belongs to no definition" % name)
    return problems


def differences(now, ref, loose=None):
    """How NOW differs from REF; with LOOSE, other visible entries may be
    any of those of REF or LOOSE (a state between the two)."""
    out = []
    for label, a, b in (("definition", now.definitions, ref.definitions), ("record", now.records, ref.records)):
        for name in sorted(set(a) | set(b)):
            if name not in a:
                out.append("%s %s missing" % (label, name))
            elif name not in b:
                out.append("%s %s extra" % (label, name))
            elif a[name][1] != b[name][1]:
                out.append("%s %s differs" % (label, name))
    reports_now = {e for e in now.visible if e.startswith(REPORTS + os.sep)}
    reports_ref = {e for e in ref.visible if e.startswith(REPORTS + os.sep)}
    out += ["report %s missing" % e for e in sorted(reports_ref - reports_now)]
    out += ["report %s extra" % e for e in sorted(reports_now - reports_ref)]
    other_now = now.visible - reports_now
    other_ref = ref.visible - reports_ref
    if loose is not None:
        other_ref_allowed = other_ref | loose.visible
        out += ["visible entry %s extra" % e for e in sorted(other_now - other_ref_allowed)]
    else:
        out += ["visible entry %s extra" % e for e in sorted(other_now - other_ref)]
        out += ["visible entry %s missing" % e for e in sorted(other_ref - other_now)]
    return out


def listing_differences(now, ref):
    if now.list_rc != 0 or now.rows == ref.rows:
        return []
    gone = [r for r in ref.rows if r not in now.rows]
    new = [r for r in now.rows if r not in ref.rows]
    return ["qvdef list shows %s instead of %s" % ("; ".join("/".join(r) for r in new) or "nothing",
                                                    "; ".join("/".join(r) for r in gone) or "nothing")]


def component_summary(now, before, after):
    parts = []
    reports = lambda snap: {e for e in snap.visible if e.startswith(REPORTS + os.sep)}
    for label, view in (("definitions", lambda snap: {k: v[1] for k, v in snap.definitions.items()}),
                        ("records", lambda snap: {k: v[1] for k, v in snap.records.items()}),
                        ("reports", reports)):
        like = [n for n, s in (("before", before), ("after", after)) if view(now) == view(s)]
        parts.append("%s as %s" % (label, " and ".join(like) if like else "neither"))
    return ", ".join(parts)


def clip(items, n=5):
    return "; ".join(items[:n]) + ("; ..." if len(items) > n else "")


# ---------------------------------------------------------------------------
# The fault runs


class Report:
    def __init__(self):
        self.passed = 0
        self.failed = 0
        self.counts = collections.Counter()
        self.notes = collections.defaultdict(list)
        self.failures = []

    def fail(self, title, lines):
        self.failed += 1
        self.failures.append(title)
        print("FAIL " + title)
        for line in lines:
            print("     " + line)
        sys.stdout.flush()

    def note(self, kind, text):
        self.notes[kind].append(text)


def classify(now, before, after):
    if not differences(now, before, loose=after):
        return "before"
    if not differences(now, after, loose=before):
        return "after"
    return None


def reference(runner, args):
    runner.stage.reset()
    before = observe(runner)
    rc, out, err = runner.run(args)
    after = observe(runner)
    return before, after, (rc, err)


def durability(calls, stage):
    """What a power cut could undo even though no kill can: data renamed into
    place or left before it reached the disk, and changes of a folder that
    its own fsync never followed. Read from a clean run's calls."""
    data_folders = {os.path.join(stage.data, f) for f in (DEFS, EXECS)}
    notes, unsynced, folders = [], {}, {}
    for c in calls:
        paths = c.paths()
        if not paths:
            continue
        if c.name in OPEN_CALLS and re.search(r"O_CREAT|O_TRUNC", c.args):
            if os.path.dirname(paths[-1]) in data_folders and not os.path.basename(paths[-1]).startswith("."):
                notes.append("%s written in place" % stage.short(paths[-1]))
            folders[os.path.dirname(paths[-1])] = c
        elif c.name in ("write", "pwrite64", "writev", "pwritev", "pwritev2", "ftruncate", "fallocate", "sendfile",
                        "copy_file_range"):
            unsynced[paths[-1] if c.name == "copy_file_range" else paths[0]] = c
        elif c.name in ("fsync", "fdatasync"):
            unsynced.pop(paths[0], None)
            folders.pop(paths[0], None)
        elif c.name in ("rename", "renameat", "renameat2", "link", "linkat"):
            if paths[0] in unsynced:
                notes.append("%s renamed onto %s before its data was flushed" %
                             (stage.short(paths[0]), stage.short(paths[-1])))
                del unsynced[paths[0]]
            for p in (paths[0], paths[-1]):
                folders[os.path.dirname(p)] = c
        elif c.name in ("unlink", "unlinkat", "mkdir", "mkdirat", "rmdir", "symlink", "symlinkat"):
            folders[os.path.dirname(paths[-1])] = c
    notes += ["%s left without a flush" % stage.short(p) for p in unsynced if p.startswith(stage.data + "/")]
    notes += ["%s changed (%s) without a flush of the folder" % (stage.short(f), c.name)
              for f, c in folders.items() if f in data_folders]
    return notes


def fault_runs(runner, report, selected, kinds):
    stage = runner.stage
    for name, args, repeatable in OPERATIONS:
        if selected and name not in selected:
            continue
        before, after, (rc, err) = reference(runner, args)
        sane = invariants(before, runner) + invariants(after, runner)
        if rc != 0 or sane or not differences(after, before) and name not in ("normalize",):
            print("harness: the clean run of %s does not give a clean change (%s; %s)" %
                  (name, describe_exit(rc, err), clip(sane)))
            sys.exit(2)
        # The calls of a clean run that change the disk, and the closes of
        # the files it wrote.
        stage.reset()
        trace = os.path.join(runner.logs, "dry.txt")
        runner.run(args, strace=(trace, []))
        calls, _, _ = parse_trace(trace)
        targets, written = [], set()
        for c in calls:
            if c.changes_disk(stage.root):
                targets.append(c)
                if c.name in OPEN_CALLS and c.fd_result():
                    written.add((c.pid, c.fd_result()))
            elif c.name == "close" and (c.pid, c.fd_arg()) in written:
                targets.append(c)
                written.discard((c.pid, c.fd_arg()))
        write_kinds = [k for k in kinds if k != "read-EIO"]
        if write_kinds:
            show_targets(name, targets, "calls that change the disk")
            report.counts["calls"] += len(targets)
            for note in durability(calls, stage):
                report.note("durability (not checked by the kills)", "%s: %s" % (name, note))
            for target in targets:
                for kind in write_kinds:
                    fault_case(runner, report, name, args, repeatable, target, kind, before, after)
        if "read-EIO" in kinds:
            # The calls of a clean run that read the repository.
            stage.reset()
            runner.run(args, strace=(trace, []), trace_set=READ_TRACE_SET)
            calls, _, _ = parse_trace(trace)
            reads = [c for c in calls if c.reads(stage.root)]
            show_targets(name, reads, "calls that read the repository")
            report.counts["reads"] += len(reads)
            for target in reads:
                fault_case(runner, report, name, args, repeatable, target, "read-EIO", before, after)


def flushes_folder(call, stage):
    """Whether the call is the fsync of a folder of the repository, or the
    open of a folder for it (a listing opens its folder non-blocking)."""
    opens = call.name in OPEN_CALLS and "O_DIRECTORY" in call.args and "O_NONBLOCK" not in call.args
    if call.name not in ("fsync", "fdatasync") and not opens:
        return False
    paths = call.paths()
    if not paths or not paths[0].startswith(stage.root + "/"):
        return False
    # Read from the repository as staged: a folder may be gone by now.
    return os.path.isdir(os.path.join(stage.pristine, os.path.relpath(paths[0], stage.root)))


def show_targets(name, targets, what):
    pids = {c.pid for c in targets}
    per_call = collections.Counter(c.name for c in targets)
    print("%s: %d %s (%s)" % (name, len(targets), what, ", ".join("%s %d" % kv for kv in sorted(per_call.items()))))
    if len(pids) > 1:
        print("harness: %s runs in %d processes or threads; strace counts each apart" % (name, len(pids)))
    sys.stdout.flush()


def fault_case(runner, report, name, args, repeatable, target, kind, before, after):
    stage = runner.stage
    stage.reset()
    trace = os.path.join(runner.logs, "fault.txt")
    action = {"kill": "signal=KILL", "read-EIO": "error=EIO"}.get(kind, "error=" + kind)
    inject = ["-e", "inject=%s:%s:when=%d" % (target.name, action, target.index)]
    reading = kind == "read-EIO"
    rc, out, err = runner.run(args, strace=(trace, inject), trace_set=READ_TRACE_SET if reading else TRACE_SET)
    report.counts["runs"] += 1
    report.counts[kind] += 1
    where = target.describe(stage)
    title = "%s, %s at %s" % (name, "kill" if kind == "kill" else kind, where)
    lines = []
    calls, killed, injected = parse_trace(trace)
    hit = killed if kind == "kill" else injected
    if hit is None or hit.name != target.name or not (hit.reads(stage.root) if reading else hit.under(stage.root)):
        lines.append("harness: the fault landed %s (the calls differ from the counting run)" %
                     ("nowhere" if hit is None else "at " + hit.describe(stage)))
    first = "killed" if kind == "kill" and rc in (-9, 137) else describe_exit(rc, err)

    # The next program that opens the repository.
    mid = observe(runner)
    state = classify(mid, before, after)
    broken = invariants(mid, runner)
    if state is None:
        d_before, d_after = differences(mid, before, after), differences(mid, after, before)
        nearer, d = ("before", d_before) if len(d_before) <= len(d_after) else ("after", d_after)
        broken.append("neither the state before nor after (%s); against %s: %s" %
                      (component_summary(mid, before, after), nearer, clip(d)))
    else:
        broken += listing_differences(mid, before if state == "before" else after)
    if kind != "kill" or rc not in (-9, 137):
        broken += failure_problems(rc, err)
        if rc == 0 and state != "after":
            broken.append("exit 0 but the operation is not done whole")
        if kind == "EIO" and rc == 0 and flushes_folder(target, stage):
            # The disk did not confirm the changes of the folder: what
            # depends on them may not survive a power cut.
            broken.append("exit 0 after an EIO on the flush of a folder")
        if rc == 1 and state == "after":
            if name in JOURNALED:
                # Finished from its journal by the next program that opened
                # the repository, after a step failed.
                report.note("reported a failure, finished at the next open", "%s (%s)" % (title, first))
            elif repeatable and flushes_folder(target, stage):
                # A rewrite in place whose folder the disk did not confirm:
                # the old content is gone, the failure is said, and a retry
                # writes the same again.
                report.note("reported a failed flush with the rewrite in place", "%s (%s)" % (title, first))
            else:
                # Its result was in place when it said it failed: a retry
                # would then say that the name is taken.
                broken.append("exit 1 but the operation is done")
    if broken:
        lines.append("first run: %s" % first)
        lines += ["after it: " + b for b in broken]

    # The retry: the operation again, from whatever the first run left.
    rc2, out2, err2 = runner.run(args)
    end = observe(runner)
    broken2 = invariants(end, runner)
    d = differences(end, after)
    if d:
        broken2.append("not the clean end state: " + clip(d))
    else:
        broken2 += listing_differences(end, after)
    broken2 += failure_problems(rc2, err2)
    if rc2 != 0 and (repeatable or state == "before"):
        broken2.append("the retry failed")
    hidden = sorted(end.hidden - after.hidden)
    if hidden:
        report.note("hidden files left after the retry", "%s: %s" % (title, clip(hidden, 3)))
    if broken2:
        lines.append("retry: %s" % describe_exit(rc2, err2))
        lines += ["after it: " + b for b in broken2]
    if lines:
        if not broken:
            lines.insert(0, "first run: %s; state %s" % (first, state))
        report.fail(title, lines)
        report.counts["bad " + name] += 1
    else:
        report.passed += 1


# ---------------------------------------------------------------------------
# Concurrent pairs


def delayed(log):
    # The first of each kind of change held back (opens are left alone, so
    # that the repository is read at full speed): the other process can run
    # whole between this one's checks and its writes.
    calls = ",".join("?" + s for s in SYSCALLS if s not in OPEN_CALLS)
    return (log, ["-e", "inject=%s:delay_enter=40ms:when=1" % calls])


def pair_runs(runner, report, iterations):
    stage = runner.stage
    serial_cache = {}

    def serial(index, ops):
        """The state after running OPS one after the other, each succeeding;
        None when one of them fails in that order."""
        key = (index, tuple(tuple(op) for op in ops))
        if key not in serial_cache:
            stage.reset()
            ok = True
            for op in ops:
                rc, _, _ = runner.run(op)
                ok = ok and rc == 0
            serial_cache[key] = observe(runner) if ok else None
        return serial_cache[key]

    for index, (label, a, b) in enumerate(PAIRS):
        bad = collections.Counter()
        shown = collections.Counter()
        outcomes = collections.Counter()
        for i in range(iterations):
            mode = i % 3
            stage.reset()
            logs = [os.path.join(runner.logs, "pair-%d.txt" % k) for k in (0, 1)]
            launches = [(a, delayed(logs[0]) if mode == 1 else None), (b, delayed(logs[1]) if mode == 2 else None)]
            order = launches if i % 2 == 0 else launches[::-1]
            processes = [(args, runner.start(args, strace)) for args, strace in order]
            results = {tuple(args): finish(p) for args, p in processes}
            ra, rb = results[tuple(a)], results[tuple(b)]
            report.counts["pairs"] += 1
            outcomes["%s/%s" % (ra[0], rb[0])] += 1
            problems = failure_problems(*ra[::2]) + failure_problems(*rb[::2])
            succeeded = [op for op, r in ((a, ra), (b, rb)) if r[0] == 0]
            now = observe(runner)
            problems += invariants(now, runner)
            legal = [s for s in (serial(index, list(p)) for p in itertools.permutations(succeeded)) if s is not None]
            if len(succeeded) == 2 and not legal:
                problems.append("both exited 0, but neither order lets both succeed")
                for op, other in ((a, b), (b, a)):
                    alone = serial(index, [op])
                    if alone is not None and not differences(now, alone):
                        problems.append("the state is what \"%s\" alone leaves: the work of \"%s\" is lost"
                                        % (" ".join(op), " ".join(other)))
                legal = [s for s in (serial(index, [op]) for op in succeeded) if s is not None]
            for op in succeeded:
                if op[0] == "delete" and any(fold(n) == fold(op[1] + ".qvdef") for n in now.definitions):
                    problems.append("the backup deleted by \"%s\" (exit 0) is there again" % " ".join(op))
            if not legal:
                legal = [serial(index, [])]
            matches = [s for s in legal if not differences(now, s)]
            if not matches:
                best = min((differences(now, s) for s in legal), key=len)
                what = "the successful operations" if succeeded else "nothing done"
                problems.append("end state is not what %s leave: %s" % (what, clip(best)))
            else:
                problems += listing_differences(now, matches[0])
                hidden = sorted(now.hidden - matches[0].hidden)
                if hidden:
                    report.note("hidden files left by a pair", "%s: %s" % (label, clip(hidden, 3)))
            if problems:
                signature = problems[0].split(":")[0].split(" (")[0]
                bad[signature] += 1
                if shown[signature] < 2:
                    shown[signature] += 1
                    report.fail("%s, iteration %d (%s)" % (label, i, ("simultaneous", "first delayed",
                                                                      "second delayed")[mode]),
                                ["%s: %s" % (" ".join(a), describe_exit(*ra[::2])),
                                 "%s: %s" % (" ".join(b), describe_exit(*rb[::2]))] +
                                ["after them: " + p for p in problems])
                else:
                    report.failed += 1
                report.counts["bad pairs"] += 1
            else:
                report.passed += 1
        print("%s: %d iterations, exit codes %s, %d bad%s" % (
            label, iterations, ", ".join("%s x%d" % kv for kv in sorted(outcomes.items())), sum(bad.values()),
            (" (" + "; ".join("%s x%d" % kv for kv in bad.items()) + ")") if bad else ""))
        sys.stdout.flush()


# ---------------------------------------------------------------------------


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("qvdef")
    parser.add_argument("--only", default="", help="operations to fault, comma-separated")
    parser.add_argument("--kinds", default=",".join(KINDS), help="kill,EIO,ENOSPC")
    parser.add_argument("--iterations", type=int, default=None, help="runs of each pair")
    parser.add_argument("--no-faults", action="store_true")
    parser.add_argument("--no-pairs", action="store_true")
    parser.add_argument("--keep-work", action="store_true", help="keep the staged folders")
    options = parser.parse_args()
    quick = os.environ.get("QV_RELIABILITY_QUICK", "") not in ("", "0")
    iterations = options.iterations if options.iterations is not None else (12 if quick else 48)
    kinds = [k for k in options.kinds.split(",") if k]
    if any(k not in KINDS for k in kinds):
        parser.error("unknown kind in --kinds")
    selected = set(filter(None, options.only.split(",")))
    if selected - {name for name, _, _ in OPERATIONS}:
        parser.error("unknown operation in --only")
    qvdef = os.path.abspath(options.qvdef)
    if not os.access(qvdef, os.X_OK):
        print("harness: no program at %s" % qvdef)
        return 2

    started = time.monotonic()
    work = tempfile.mkdtemp(prefix="qv-reliability-")
    try:
        stage = Stage(work)
        runner = Runner(qvdef, stage)
        report = Report()
        if not options.no_faults:
            print("== Faults: a kill, EIO and ENOSPC at each call that changes the disk, then the retry")
            fault_runs(runner, report, selected, kinds)
        if not options.no_pairs:
            print("== Pairs of operations at the same time")
            pair_runs(runner, report, iterations)
        elapsed = time.monotonic() - started
        c = report.counts
        print("== Counts")
        print("calls that change the disk: %d, calls that read the repository: %d; fault runs: %d (kills %d, "
              "EIO %d, ENOSPC %d, EIO on a read %d), each followed by a retry" %
              (c["calls"], c["reads"], c["runs"], c["kill"], c["EIO"], c["ENOSPC"], c["read-EIO"]))
        print("concurrent pairs: %d; qvdef processes: %d; time: %.0f s" % (c["pairs"], runner.processes, elapsed))
        bad_ops = ", ".join("%s %d" % (k[4:], v) for k, v in sorted(c.items()) if k.startswith("bad ") and
                            k != "bad pairs")
        print("bad outcomes: %d (faults: %s; pairs: %d)" % (report.failed, bad_ops or "none", c["bad pairs"]))
        for kind, items in report.notes.items():
            print("note, %s: %d" % (kind, len(items)))
            for item in items[:8]:
                print("     " + item)
            if len(items) > 8:
                print("     ...")
        print("%d passed, %d failed" % (report.passed, report.failed))
        return 1 if report.failed else 0
    finally:
        if options.keep_work:
            print("staged folders kept in %s" % work)
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Exception:
        # A fault of the harness itself, not of the program under test.
        import traceback
        traceback.print_exc()
        sys.exit(2)
