#!/usr/bin/env bash
# Reliability run of qvdef's repository operations: each one killed, and
# failed with EIO and ENOSPC, at every system call that changes the disk,
# then run again; conflicting pairs run at the same time. The checks are in
# reliability_run.py, next to this script.
# Usage: reliability_run.sh QVDEF [options of reliability_run.py]
# Exit codes: 0 clean, 1 bad outcomes, 2 the run could not be made,
# 77 skipped (no strace, or tracing is not allowed here).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

if [[ $# -lt 1 ]]; then
  echo "usage: $0 QVDEF [options]" >&2
  exit 2
fi
if ! command -v strace >/dev/null 2>&1; then
  echo "strace is not installed: reliability run skipped"
  exit 77
fi
# Fault injection needs strace 4.16 or later and a host that allows ptrace.
if ! strace -f -o /dev/null -e trace=write -e inject=write:error=EIO:when=1000 true 2>/dev/null; then
  echo "strace cannot inject faults here: reliability run skipped"
  exit 77
fi
exec /usr/bin/python3 "$here/reliability_run.py" "$@"
