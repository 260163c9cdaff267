#!/usr/bin/env bash
# Step 4 of scripts/test-windows.sh: every test program of the 64-bit build
# and those labelled "platform" of the 32-bit build, whole, under Wine, then
# the tests labelled "time-zones" once more in chosen zones and those
# labelled "scaled-screen" once more on a display at 100 % and at 150 %. Which tests run
# is the tests' own declaration (tests/support/test_labels.h): each program
# leaves out, and names, the tests whose needs Windows does not meet (a posix
# host...) or that Wine lacks (below). The run fails on a failed test, on a
# test that skips (every peer a test may skip without is staged by
# wine-prefix.sh, so a skip means one went missing), and on a lack below
# that leaves no test out (it would be stale).
# Runs in the prefix and with the peers of wine-prefix.sh; appends one line
# per program to the file named by QV_WINE_SUMMARY, when set.
#
#   scripts/windows/run-tests.sh <64-bit build dir> <32-bit build dir>
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD="$1" BUILD32="$2"
. "$ROOT/scripts/lib.sh"
. "$ROOT/scripts/windows/wine-desktop.sh"
: "${WINEPREFIX:?the prefix of scripts/windows/wine-prefix.sh is needed}"

# What Windows has and Wine lacks, and what this run's peers lack:
#  - file-symlinks: Wine's CreateSymbolicLinkW reports success and makes
#    nothing, Wine shows no file link as a reparse point, and Wine 8
#    answers FSCTL_SET_REPARSE_POINT with ERROR_NOT_SUPPORTED, so no
#    junction can be made either (the size walk's test of a directory link
#    takes a Unix link, which Wine shows as one);
#  - system-trust-store: Wine's Schannel leaves a server's certificate
#    unchecked unless the program names its own authority (the test of a
#    named authority runs); Windows checks it against the system's store;
#  - windows-system-texts: Wine's French system texts differ from Windows'
#    ones;
#  - stalling-smtp-server: the SMTP servers wine-prefix.sh starts on the
#    host never stall.
LACKS=(file-symlinks system-trust-store windows-system-texts stalling-smtp-server)
lacks_flag="--qv_lacks=$(IFS=,; echo "${LACKS[*]}")"

failed=0
declare -A left_out_by
summary() { echo "$1"; [ -n "${QV_WINE_SUMMARY:-}" ] && echo "$1" >>"$QV_WINE_SUMMARY"; return 0; }

run_program() {  # run_program <build dir> <program> <bitness>
  local build="$1" program="$2" bitness="$3"
  local log="$build/$program.wine.log"
  set +e
  (cd "$build/tests" && timeout 600 wine "./$program.exe" "$lacks_flag" --gtest_color=no) >"$log" 2>&1
  local rc=$?
  set -e
  local ran passed skipped left needs label
  ran=$(grep -Eo '^\[==========\] [0-9]+ tests? from' "$log" | grep -Eo '[0-9]+' | head -1 || true)
  passed=$(grep -Eo '^\[  PASSED  \] [0-9]+' "$log" | grep -Eo '[0-9]+$' || true)
  skipped=$(grep -Eo '^\[  SKIPPED \] [0-9]+' "$log" | grep -Eo '[0-9]+$' || true)
  left=$(grep -c ', left out: needs ' "$log" || true)
  while read -r needs; do
    for label in ${needs//,/ }; do left_out_by[$label]=$(( ${left_out_by[$label]:-0} + 1 )); done
  done < <(sed -n 's/^\[  SKIPPED \] .*, left out: needs \([a-z0-9,-]*\).*/\1/p' "$log" | tr -d '\r')
  summary "$bitness $program: ran ${ran:-?}, passed ${passed:-0}, skipped ${skipped:-0}, left out ${left:-0}, exit $rc"
  if [ "$rc" -ne 0 ] || [ "${skipped:-0}" -ne 0 ] || [ -z "$ran" ]; then
    failed=1
    echo "---- $bitness $program (log: $log)"
    grep -E '^\[  (FAILED|SKIPPED) \] [A-Za-z_0-9/.]+ \(|Unhandled|Failure|name no test' "$log" | head -40 || true
  fi
}

# The editor's tests draw offscreen, with the fonts of wine-prefix.sh. Wine
# hands the programs the QT_ variables only under the WINE prefix.
programs="$(qv_test_programs "$BUILD")"
for program in $programs; do
  WINEQT_QPA_PLATFORM=offscreen WINEQT_QPA_FONTDIR="$QV_WINE_FONTS" run_program "$BUILD" "$program" 64-bit
done
programs32="$(qv_test_programs "$BUILD32" platform)"
for program in $programs32; do run_program "$BUILD32" "$program" 32-bit; done

for lack in "${LACKS[@]}"; do
  if [ "${left_out_by[$lack]:-0}" -eq 0 ]; then
    failed=1
    summary "lack $lack left no test out: no test declares it any more (tests/support/test_labels.h)"
  fi
done

# The time zone's season as Windows reports it: Wine takes the zone of the
# process from TZ, and the host's tz database tells the bias to expect.
# Paris and Sydney are never both in standard time; Kolkata has no daylight
# time at all.
zones_ok=1
zoned="$(qv_test_programs "$BUILD" time-zones)"
for zone in Europe/Paris Australia/Sydney Asia/Kolkata; do
  offset=$(TZ=$zone date +%z)   # +HHMM east of UTC; the bias is west of it
  bias=$(( -(10#${offset:1:2} * 60 + 10#${offset:3:2}) ))
  [ "${offset:0:1}" = "-" ] && bias=$(( -bias ))
  for program in $zoned; do
    log="$BUILD/timezone-${zone//\//-}-$program.wine.log"
    if ! (cd "$BUILD/tests" && TZ=$zone QV_TEST_EXPECTED_BIAS=$bias timeout 120 wine "./$program.exe" \
            --qv_only=time-zones "$lacks_flag" --gtest_color=no) >"$log" 2>&1 ||
       ! grep -Eq '^\[  PASSED  \] [1-9]' "$log"; then
      zones_ok=0
      echo "time zone $zone (bias $bias): see $log"
    fi
  done
done
if ((zones_ok)); then
  summary "64-bit time-zone bias in Paris, Sydney and Kolkata: passed"
else
  failed=1
  summary "64-bit time-zone bias: FAILED"
fi

# The main window's layout and keys once more as Windows lays them out on a
# 1280 x 900 display, at 100 % and at 150 %: Qt's own Windows platform on
# Wine's X11 driver (a private Xvfb), the prefix's system DPI at 96 then
# 144 and Windows' system fonts (wine-desktop.sh), where the Linux build's
# run scales the offscreen platform (the tests labelled scaled-screen). A
# Wine session keeps the desktop it started with: the headless one ends
# first, and the one on the display ends with the run, back at 100 %.
scaled_started=$(date +%s)
scaled_ok=1
scaled="$(qv_test_programs "$BUILD" scaled-screen)"
wineserver -k >/dev/null 2>&1; wineserver -w
if qv_start_xvfb 1280x900; then
  for scale in 100 150; do
    # The system DPI is read when each program starts.
    DISPLAY="$QV_XVFB_DISPLAY" qv_wine_scale "$scale"
    for program in $scaled; do
      log="$BUILD/scaled-$scale-$program.wine.log"
      if ! (cd "$BUILD/tests" && DISPLAY="$QV_XVFB_DISPLAY" WINEQT_QPA_PLATFORM=windows timeout 300 \
              wine "./$program.exe" --qv_only=scaled-screen "$lacks_flag" --gtest_color=no) >"$log" 2>&1 ||
         ! grep -Eq '^\[  PASSED  \] [1-9]' "$log"; then
        scaled_ok=0
        echo "---- 64-bit $program at $scale % (log: $log)"
        grep -E '^\[  FAILED  \] [A-Za-z_0-9/.]+ \(|Failure|Expected|Which is|Unhandled' "$log" | head -40 || true
      fi
    done
  done
  DISPLAY="$QV_XVFB_DISPLAY" qv_wine_scale 100
  wineserver -k >/dev/null 2>&1; wineserver -w
  kill "$QV_XVFB_PID" 2>/dev/null; wait "$QV_XVFB_PID" 2>/dev/null
else
  scaled_ok=0
fi
if ((scaled_ok)); then
  summary "64-bit scaled-screen tests at 100 % and 150 % on Windows' own platform: passed ($(( $(date +%s) - scaled_started )) s)"
else
  failed=1
  summary "64-bit scaled-screen tests at 100 % and 150 %: FAILED"
fi
exit $failed
