# Shared by the scripts: source it, do not run it.

# Installs with apt-get the Debian packages given that are not installed
# yet, and nothing when every one is there. A package of the i386
# architecture ("wine32:i386") adds that architecture first. Runs apt-get
# through sudo unless run as root.
qv_install_missing() {
  local missing=() pkg sudo=""
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  ((${#missing[@]})) || return 0
  echo "Installation : ${missing[*]}"
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  if printf '%s\n' "${missing[@]}" | grep -q ':i386$' &&
     ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
  fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Starts a private Xvfb on a display number that the server itself finds
# free, and sets QV_XVFB_DISPLAY (":N") and QV_XVFB_PID; the caller ends it.
# Further arguments go to Xvfb. Fails when no server answers within 10
# seconds.
qv_start_xvfb() {  # qv_start_xvfb [<width>x<height> [<Xvfb option>...]]
  local fd number="" size="${1:-1280x900}"
  [ $# -gt 0 ] && shift
  exec {fd}<> <(:)
  Xvfb -displayfd "$fd" -screen 0 "${size}x24" -nolisten tcp "$@" >/dev/null 2>&1 &
  QV_XVFB_PID=$!
  for _ in $(seq 100); do
    read -r -t 0.1 -u "$fd" number && break
  done
  exec {fd}>&-
  [ -n "$number" ] || { echo "Xvfb did not start" >&2; return 1; }
  QV_XVFB_DISPLAY=":$number"
}

# The test programs of a configured build that carry a label (every one
# without a label), one per line: tests/CMakeLists.txt writes the list with
# each program's labels, its own and those its tests declare
# (tests/support/test_labels.h). Fails when none carries it, so that a
# renamed label cannot leave a step with nothing to run.
qv_test_programs() {  # qv_test_programs <build dir> [<label>]
  local list="$1/tests/test-programs.txt" label="${2:-}"
  [ -f "$list" ] || { echo "$list is missing: configure $1 first" >&2; return 1; }
  local found
  found="$(awk -v label="$label" '{ for (i = 2; i <= NF; i++) if (label == "" || $i == label) { print $1; break } }
                                   label == "" && NF == 1 { print $1 }' "$list")"
  [ -n "$found" ] || { echo "no test program of $1 carries the label ${label:-(any)}" >&2; return 1; }
  printf '%s\n' "$found"
}
