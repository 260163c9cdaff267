#!/usr/bin/env bash
# Sets up, builds and starts the editor with the arguments given, e.g.
#   scripts/run.sh -createbackup
#   scripts/run.sh -editbackup:"C:\ProgramData\Quorvel Vadi\5\BackupDefinitions\Photos.qvdef"
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh" run >&2
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" --target qvbackupeditor qvdef >&2
exec "$root/build/qvbackupeditor" "$@"
