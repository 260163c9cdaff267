#!/usr/bin/env bash
# Times one item-size computation (qvdef size DIR) against GNU du -sb and
# gdu on a large tree on the real disk, warm cache, and measures what
# progress reporting costs.
#
#   bench/size_walk.sh [PARENT_FOLDER]     (default /var/tmp)
#
# The tree (about 400,000 files in 100,000 folders, plus one folder of
# 100,000 files) is generated once under PARENT/qv-size-bench and kept for
# later runs: removing it takes long on a disk that syncs every removal.
# Delete it by hand when done.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
parent="${1:-/var/tmp}"
tree="$parent/qv-size-bench"
build="$root/build-bench"

. "$root/scripts/lib.sh"
qv_install_missing hyperfine gdu

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_BUILD_GUI=OFF -DQV_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target qvdef | tail -n 1
qvdef="$build/qvdef"

if [[ ! -f "$tree/.complete" ]]; then
  echo "== Generating $tree"
  rm -rf "$tree"
  python3 - "$tree" <<'PY'
import os, random, sys
root = sys.argv[1]
rng = random.Random(20240501)
os.makedirs(root)
# 100,000 folders in a 3-level fan-out (100 x 10 x 100), 4 files each.
blob = os.urandom(8192)
def write(path, size):
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    if size:
        os.write(fd, blob[:size])
    os.close(fd)
for a in range(100):
    for b in range(10):
        for c in range(100):
            d = f"{root}/t{a:02}/u{b}/v{c:02}"
            os.makedirs(d)
            for f in range(4):
                write(f"{d}/f{f}.dat", rng.randrange(0, 8192))
flat = f"{root}/flat"
os.makedirs(flat)
for i in range(100000):
    write(f"{flat}/file{i:06}.bin", rng.randrange(0, 4096))
PY
  touch "$tree/.complete"
fi

echo "== Checking the counts against find"
expected_files=$(find "$tree" -type f ! -name .complete | wc -l)
expected_bytes=$(find "$tree" -type f ! -name .complete -printf '%s\n' | awk '{s+=$1} END {printf "%d", s}')
read -r bytes files _ < <("$qvdef" size "$tree")
# .complete is an empty file, counted by qvdef like any other.
echo "find: $expected_files files, $expected_bytes bytes; qvdef: $((files - 1)) files, $bytes bytes"
if [[ "$((files - 1))" != "$expected_files" || "$bytes" != "$expected_bytes" ]]; then
  echo "MISMATCH" >&2
  exit 1
fi

echo "== Timing (warm cache)"
out="$(mktemp -d)"
hyperfine --warmup 2 --runs "${RUNS:-10}" --export-json "$out/tools.json" \
  -n "qvdef size" "$qvdef size $tree" \
  -n "du -sb" "du -sb $tree" \
  -n "gdu -n -s -a" "gdu -n -s -a $tree"
hyperfine --warmup 2 --runs "${RUNS:-10}" --export-json "$out/progress.json" \
  -n "progress on" "$qvdef size $tree" \
  -n "progress off" "QV_SIZE_NO_PROGRESS=1 $qvdef size $tree"

python3 - "$out" <<'PY'
import json, sys
d = sys.argv[1]
tools = {r["command"]: r["median"] for r in json.load(open(f"{d}/tools.json"))["results"]}
prog = {r["command"]: r["median"] for r in json.load(open(f"{d}/progress.json"))["results"]}
q = tools["qvdef size"]
print(f"medians: qvdef {q:.3f} s, du -sb {tools['du -sb']:.3f} s, gdu {tools['gdu -n -s -a']:.3f} s")
print(f"qvdef is {tools['du -sb'] / q:.2f}x faster than du -sb, {tools['gdu -n -s -a'] / q:.2f}x than gdu")
on, off = prog["progress on"], prog["progress off"]
print(f"progress reporting costs {100 * (on - off) / off:+.2f}% ({on:.3f} s vs {off:.3f} s)")
PY
rm -rf "$out"
