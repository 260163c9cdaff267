#!/usr/bin/env bash
# Cross-builds the core, qvdef and the core test programs for 64-bit Windows
# with MinGW-w64 and runs the tests under Wine, headless, in a private Wine
# prefix. Installs what is missing with apt-get (run as root or with sudo).
#
#   scripts/test-windows.sh            build dir build-win64
#   QV_WIN_BUILD_DIR=/tmp/x scripts/test-windows.sh
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${QV_WIN_BUILD_DIR:-$ROOT/build-win64}"
START=$(date +%s)

# ---- set-up -----------------------------------------------------------------
need=()
for pkg in cmake ninja-build g++-mingw-w64-x86-64-posix googletest nlohmann-json3-dev; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
command -v wine >/dev/null 2>&1 || need+=(wine wine64)
if ((${#need[@]})); then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${need[@]}"
fi

# ---- build ------------------------------------------------------------------
PROGRAMS=(qv_win32_platform_tests qv_model_tests qv_shell_tests qv_repository_tests qv_services_tests qv_qvdef_tests)
nice -n 10 cmake -S "$ROOT" -B "$BUILD" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_BUILD_GUI=OFF >/dev/null
nice -n 10 cmake --build "$BUILD" --target qvdef "${PROGRAMS[@]}"

# ---- Wine -------------------------------------------------------------------
export WINEPREFIX
WINEPREFIX="$(mktemp -d /tmp/qv-wineprefix.XXXXXX)"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
wineboot -i >/dev/null 2>&1
wineserver -w

# Tests left out under Windows, by program. Each needs a host staged through
# the posix backend's drive map (C: onto a temporary folder, extra drives
# with chosen labels, serials and file systems), its .reg registry file or
# its TZ variable; staging them on Windows would need drives that Wine
# cannot remap (C: itself), FAT volumes and a time zone switch of the
# system. The win32 backend's own behaviour is covered by
# qv_win32_platform_tests.
declare -A EXCLUDED
EXCLUDED[qv_model_tests]="VolumeTimeEncoding.FatVolumesKeepLocalTimes:BackupTest.WrittenTextIsEscapedAscii:BackupTest.LoadErrorsCarryTheirMessages:BackupTest.SavingMergesIntoTheExistingDocument:BackupSource.ExistsUsesTheLongPathForm:JsonFiles.WriteThenParseThroughThePlatform"
# The calendar oracle runs /usr/bin/python3 of the build machine.
EXCLUDED[qv_model_tests]+=":CalendarScheduleTest.AgreesWithDateutilRruleOnGeneratedSchedules"
EXCLUDED[qv_shell_tests]="Environment.DataFolderIsCreatedWithItsFirstSubfolder:Environment.ForceFolderReturnsThePathEvenWhenItCannotCreate:Environment.InstallBaseDirFromTheRegistry"
EXCLUDED[qv_repository_tests]="RepositoryTest.NewBackupNamesAgainstTheCatalogue:RepositoryTest.ImportBackupFile:RepositoryTest.ImportThatCannotCopyFails:RepositoryTest.RenameRefusesEveryNameInUse:RepositoryTest.DuplicateRefusesNamesInUseAndLeavesNothingOnFailure:RepositoryTest.NextExecutionCountsFromTheRightMoment"
EXCLUDED[qv_services_tests]="TargetDiskTest.*:TimeZoneTest.BiasFollowsTheSeasonOfTheSystem:DrivesTest.DriveExistsForEveryDriveTypeEvenWithoutMedium:DrivesTest.VolumeLabelAndSerial"
# Wine's French system texts differ from Windows' ones; the 15-byte thread
# name limit is Linux's, Windows keeps the whole name.
EXCLUDED[qv_services_tests]+=":LastErrorTextTest.UsesTheSystemTextOfTheLastError:LxBaseThread.TerminationRequestWakesTheWaitingThreadAndNamesIt"
EXCLUDED[qv_qvdef_tests]="QvdefSize.*:QvdefDrives.*:QvdefShow.*:QvdefNormalize.*:QvdefNextRun.*"

failed=0
summary=()
for program in "${PROGRAMS[@]}"; do
  filter="*"
  [ -n "${EXCLUDED[$program]:-}" ] && filter="-${EXCLUDED[$program]}"
  log="$BUILD/$program.wine.log"
  set +e
  (cd "$BUILD/tests" && timeout 600 wine "./$program.exe" --gtest_filter="$filter" --gtest_color=no) >"$log" 2>&1
  rc=$?
  set -e
  ran=$(grep -Eo '^\[==========\] [0-9]+ tests? from' "$log" | grep -Eo '[0-9]+' | head -1 || true)
  passed=$(grep -Eo '^\[  PASSED  \] [0-9]+' "$log" | grep -Eo '[0-9]+$' || true)
  skipped=$(grep -Eo '^\[  SKIPPED \] [0-9]+' "$log" | grep -Eo '[0-9]+$' || true)
  line="$program: ran ${ran:-?}, passed ${passed:-0}, skipped ${skipped:-0}, exit $rc"
  summary+=("$line")
  if [ "$rc" -ne 0 ]; then
    failed=1
    echo "---- $program (log: $log)"
    grep -E '^\[  FAILED  \]|Unhandled|Failure' "$log" | head -40 || true
  fi
done

echo "==== Windows tests under Wine ($(wine --version 2>/dev/null)), $(( $(date +%s) - START )) s"
printf '%s\n' "${summary[@]}"
exit $failed
