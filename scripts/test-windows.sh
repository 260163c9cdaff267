#!/usr/bin/env bash
# Cross-builds for Windows with MinGW-w64 and tests under Wine, headless, in
# a private Wine prefix:
#  - 64-bit: the core, qvdef and the core test programs, with a libcurl
#    built for the target from Debian's curl sources (the e-mail agent's
#    transport; scripts/build-curl-windows.sh);
#  - 32-bit: qvuninstall, the platform tests again (a 32-bit process sees
#    the registry views the other way round) and the uninstaller's end-to-end
#    run against a Windows Installer package.
# Installs what is missing with apt-get (run as root or with sudo); the
# 32-bit Wine needs the i386 architecture, which it adds.
#
#   scripts/test-windows.sh            build dirs build-win64, build-win32
#   QV_WIN_BUILD_DIR=/tmp/x scripts/test-windows.sh     (/tmp/x-64, /tmp/x-32)
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
if [ -n "${QV_WIN_BUILD_DIR:-}" ]; then
  BUILD="$QV_WIN_BUILD_DIR-64" BUILD32="$QV_WIN_BUILD_DIR-32"
else
  BUILD="$ROOT/build-win64" BUILD32="$ROOT/build-win32"
fi
START=$(date +%s)

# ---- set-up -----------------------------------------------------------------
. "$ROOT/scripts/lib.sh"
qv_install_missing cmake ninja-build g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix googletest \
  nlohmann-json3-dev dpkg-dev openssl python3-aiosmtpd wixl xvfb wine wine64 wine32:i386 \
  qt6-base-dev-tools qt6-translations-l10n perl xdotool x11-utils fonts-dejavu-core

# ---- build ------------------------------------------------------------------
PROGRAMS=(qv_win32_platform_tests qv_model_tests qv_shell_tests qv_repository_tests qv_services_tests qv_qvdef_tests
          qv_editor_tests)
# Kept in the build folder: later runs reuse it.
nice -n 10 "$ROOT/scripts/build-curl-windows.sh" "$ROOT/cmake/mingw-w64-x86_64.cmake" "$BUILD/deps/curl"
# Kept outside the work tree, keyed by the host Qt's version (QV_QT_CACHE
# names another folder): every checkout shares one build.
qt_started=$(date +%s)
QT_PREFIX="$(nice -n 10 "$ROOT/scripts/build-qt-windows.sh" "$ROOT/cmake/mingw-w64-x86_64.cmake" ${QV_QT_CACHE:+"$QV_QT_CACHE"})"
qt_seconds=$(( $(date +%s) - qt_started ))
nice -n 10 cmake -S "$ROOT" -B "$BUILD" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
  -DCURL_DIR="$BUILD/deps/curl/prefix/lib/cmake/CURL" -DCMAKE_PREFIX_PATH="$QT_PREFIX" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_BUILD_GUI=ON -DQV_WERROR=ON >/dev/null
nice -n 10 cmake --build "$BUILD" --target qvdef qvbackupeditor "${PROGRAMS[@]}"
PROGRAMS32=(qv_win32_platform_tests)
nice -n 10 cmake -S "$ROOT" -B "$BUILD32" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-i686.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_BUILD_GUI=OFF -DQV_WERROR=ON >/dev/null
nice -n 10 cmake --build "$BUILD32" --target qvuninstall qv_fake_qvadmin qv_answer_dialog "${PROGRAMS32[@]}"

# ---- Wine -------------------------------------------------------------------
export WINEPREFIX
WINEPREFIX="$(mktemp -d /tmp/qv-wineprefix.XXXXXX)"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine turns Unix file names and arguments into UTF-16 through the locale.
export LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
# Host-side peers and staged files of the tests.
peers="$(mktemp -d /tmp/qv-wine-peers.XXXXXX)"
smtp_pids=()
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  ((${#smtp_pids[@]})) && kill "${smtp_pids[@]}" 2>/dev/null
  rm -rf "$WINEPREFIX" "$peers"
}
trap cleanup EXIT
wineboot -i >/dev/null 2>&1
wineserver -w

# The e-mail tests' SMTP servers (tests/services/smtp_server_external.cpp):
# one plain, refusing one recipient, and one with implicit TLS whose
# certificate names localhost.
read -r plain_port tls_port unused_port < <(/usr/bin/python3 -c '
import socket
sockets = [socket.socket() for _ in range(3)]
for s in sockets: s.bind(("127.0.0.1", 0))
print(*(s.getsockname()[1] for s in sockets))')
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost \
  -addext subjectAltName=DNS:localhost,IP:127.0.0.1 \
  -keyout "$peers/key.pem" -out "$peers/cert.pem" >/dev/null 2>&1
mkdir -p "$peers/plain" "$peers/tls"
/usr/bin/python3 "$ROOT/tests/services/smtp_test_server.py" --port "$plain_port" --out "$peers/plain" \
  --refuse inconnu@example.org >"$peers/plain.log" 2>&1 &
smtp_pids+=($!)
/usr/bin/python3 "$ROOT/tests/services/smtp_test_server.py" --port "$tls_port" --out "$peers/tls" \
  --cert "$peers/cert.pem" --key "$peers/key.pem" >"$peers/tls.log" 2>&1 &
smtp_pids+=($!)
for _ in $(seq 100); do
  [ -e "$peers/plain/ready" ] && [ -e "$peers/tls/ready" ] && break
  sleep 0.1
done
if ! [ -e "$peers/plain/ready" ] || ! [ -e "$peers/tls/ready" ]; then
  # The e-mail tests would fail without saying why: the logs go first.
  echo "---- the SMTP test servers did not start"
  cat "$peers/plain.log" "$peers/tls.log"
fi
winpath() { winepath -w "$1" 2>/dev/null; }
export QV_TEST_SMTP_PLAIN="$plain_port|$(winpath "$peers/plain")"
export QV_TEST_SMTP_TLS="$tls_port|$(winpath "$peers/tls")|$(winpath "$peers/cert.pem")"
export QV_TEST_SMTP_UNUSED_PORT="$unused_port"

# Wine's CreateSymbolicLinkW makes nothing: the size walk's test gets its
# tree, with a directory link back to its top, made here (see
# Win32TreeWalk in tests/platform/win32/win32_backend_test.cpp).
linked="$peers/linked tree"
mkdir -p "$linked/Photos/Été"
printf 1 >"$linked/un.txt"
head -c 10 /dev/zero >"$linked/Photos/dix.jpg"
head -c 100 /dev/zero >"$linked/Photos/Été/cent.jpg"
ln -s "$linked" "$linked/Photos/Été/retour"
export QV_TEST_LINKED_TREE="$(winpath "$linked")"

# Tests left out under Windows, by program. Each needs a host staged through
# the posix backend's drive map (C: onto a temporary folder, extra drives
# with chosen labels, serials and file systems), its .reg registry file or
# its TZ variable; staging them on Windows would need drives that Wine
# cannot remap (C: itself), FAT volumes and a time zone switch inside a
# running process. The win32 backend's own behaviour is covered by
# qv_win32_platform_tests, and the zone by its runs in chosen zones below.
declare -A EXCLUDED
EXCLUDED[qv_model_tests]="VolumeTimeEncoding.FatVolumesKeepLocalTimes:BackupTest.WrittenTextIsEscapedAscii:BackupTest.LoadErrorsCarryTheirMessages:BackupTest.SavingMergesIntoTheExistingDocument:BackupSource.ExistsReachesPathsPastMaxPath:JsonFiles.WriteThenParseThroughThePlatform"
# The calendar oracle runs /usr/bin/python3 of the build machine.
EXCLUDED[qv_model_tests]+=":CalendarScheduleTest.AgreesWithDateutilRruleOnGeneratedSchedules"
# The target-disk search runs on the staged drives, like the drive kinds.
EXCLUDED[qv_model_tests]+=":TargetDiskTest.*"
EXCLUDED[qv_shell_tests]="Environment.DataFolderIsCreatedWithItsFirstSubfolder:Environment.ForceFolderReturnsThePathEvenWhenItCannotCreate:Environment.InstallBaseDirFromTheRegistry"
# The editing session's cases that stage C: and other drives with chosen kinds.
EXCLUDED[qv_shell_tests]+=":BackupEditSessionTest.ADefinitionOutsideTheCatalogueSavesInPlaceButCannotBeRenamed:BackupEditSessionTest.DiskModeFollowsTheTargetDriveKind:BackupEditSessionTest.APathOnAMappedDriveHasAUNCForm:BackupEditSessionTest.TheDefaultDiskOfTheSettings"
EXCLUDED[qv_repository_tests]="RepositoryTest.NewBackupNamesAgainstTheCatalogue:RepositoryTest.ImportBackupFile:RepositoryTest.ImportThatCannotCopyFails:RepositoryTest.RenameRefusesEveryNameInUse:RepositoryTest.DuplicateRefusesNamesInUseAndLeavesNothingOnFailure:RepositoryTest.NextExecutionCountsFromTheRightMoment"
EXCLUDED[qv_services_tests]="TargetDiskTest.*:ListDrivesTest.*:TimeZoneTest.BiasFollowsTheSeasonOfTheSystem:DrivesTest.DriveExistsForEveryDriveTypeEvenWithoutMedium:DrivesTest.VolumeLabelAndSerial"
# Wine's French system texts differ from Windows' ones; the 15-byte thread
# name limit is Linux's, Windows keeps the whole name.
EXCLUDED[qv_services_tests]+=":LastErrorTextTest.UsesTheSystemTextOfTheLastError:LxBaseThread.TerminationRequestWakesTheWaitingThreadAndNamesIt"
# Wine's Schannel leaves the server's certificate unchecked unless the
# program names its own authority; Windows checks it against the system's
# store. The named-authority test runs.
EXCLUDED[qv_services_tests]+=":EMailAgentSend.ImplicitTlsRefusesAServerTheSystemDoesNotTrust"
EXCLUDED[qv_qvdef_tests]="QvdefSize.*:QvdefDrives.*:QvdefShow.*:QvdefNormalize.*:QvdefNextRun.*"
# Stages its document on the posix host, like the BackupTest cases above.
EXCLUDED[qv_model_tests]+=":BackupTest.CutSurrogateAndForeignNumbersSurviveASave"
# Host paths typed by the user are the posix backend's mapping.
EXCLUDED[qv_services_tests]+=":TypedPathTest.DrivePathsAndSharesAreKeptHostPathsTakeTheirDriveForm"
EXCLUDED[qv_services_tests]+=":TypedPathTest.AHostPathThatNoDriveHoldsIsRefused"
# The SMTP servers this script starts on the host never stall.
EXCLUDED[qv_services_tests]+=":EMailAgentSend.AStallingServerCannotHoldTheSendPastItsBound"
# Wine's CreateSymbolicLinkW reports success and makes nothing, and Wine
# shows no file link as a reparse point: there is no link to copy.
EXCLUDED[qv_win32_platform_tests]="Win32Relocation.ALinkIsCopiedAsALinkWithItsText"
# The editor's tests that read drives the posix backend's drive map stages
# onto temporary folders: a removable E: with its label and serial number
# next to a fixed F:, a network Z: with its share. Wine's drives are those
# of its prefix, which its mount manager reads when it starts (see the
# drive listing below); a test cannot add one.
EXCLUDED[qv_editor_tests]="WindowDialogsTest.RemovableStoredNameWinsOverTheDisksLabel:WindowDialogsTest.RemovableCopiesTheSerialOfThePickedDrive"
EXCLUDED[qv_editor_tests]+=":MainFormTest.DiskModeFollowsTheTargetDriveKind:MainFormTest.DefaultDiskBySerialTakesTheLetterFound"
EXCLUDED[qv_editor_tests]+=":ContentFrameTest.AFolderOnAMappedDriveOffersItsUNCPath"
# Shortcuts that are symbolic links to files: MinGW's
# std::filesystem::create_symlink is not implemented, Wine's
# CreateSymbolicLinkW makes nothing, and Wine shows no file link as a
# reparse point. The first also closes the mapped-drive question of Z:.
EXCLUDED[qv_editor_tests]+=":ClosedChoiceTest.ContentFrameQuestionsFollowTheirOtherAnswer:ContentFrameTest.ASymbolicLinkToAFileIsAShortcut:ContentFrameTest.AShortcutTargetGoesThroughTheDuplicateTest:ContentFrameTest.AShortcutWhoseTargetCannotBeReadAddsNothingWithTheTarget"
# The item browser's top items and the folders it opens on are the user's
# folders under the staged HOME (C:\Users\moi), the staged C: and E:;
# under Wine they are the profile's folders and the prefix's drives.
EXCLUDED[qv_editor_tests]+=":ItemBrowserTest.OpensOnTheUsersFoldersAndTheDrivesByTheirWindowsPaths:ItemBrowserTest.StartsAtTheLastFolderFromTheTopItemThatHoldsIt"
# A typed host path (the staged C: folder, "/usr/share") takes its drive
# form through the posix backend's drive map, like the core's TypedPathTest
# cases; on Windows "/usr/share" is a path on the current drive.
EXCLUDED[qv_editor_tests]+=":ContentFrameTest.ManualEntryAndSourceEditorAgreeOnTypedPaths"
# The accessibility check reads the removable E: of the drive map (its disk
# options button and drive pickers), and its list of the main window's
# known faults is what Linux's reading gives: there a drop-down list is
# named by its labels only (AT-SPI's way) and the Fusion style draws the
# focus; Windows names it itself and draws the focus its own way.
EXCLUDED[qv_editor_tests]+=":AccessibilityTest.*"
# Not tests: they draw the screenshots for scripts/screenshots.sh, and
# without its folder they skip.
EXCLUDED[qv_editor_tests]+=":ItemsPageScreenshots.PageAndDialogs:DialogScreenshots.SchedulingAndAdvancedSettings"

failed=0
summary=()
run_program() {  # run_program <build dir> <program> <label>
  local build="$1" program="$2" label="$3"
  local filter="*"
  [ -n "${EXCLUDED[$program]:-}" ] && filter="-${EXCLUDED[$program]}"
  local log="$build/$program.wine.log"
  set +e
  (cd "$build/tests" && timeout 600 wine "./$program.exe" --gtest_filter="$filter" --gtest_color=no) >"$log" 2>&1
  local rc=$?
  set -e
  local ran passed skipped
  ran=$(grep -Eo '^\[==========\] [0-9]+ tests? from' "$log" | grep -Eo '[0-9]+' | head -1 || true)
  passed=$(grep -Eo '^\[  PASSED  \] [0-9]+' "$log" | grep -Eo '[0-9]+$' || true)
  skipped=$(grep -Eo '^\[  SKIPPED \] [0-9]+' "$log" | grep -Eo '[0-9]+$' || true)
  summary+=("$label $program: ran ${ran:-?}, passed ${passed:-0}, skipped ${skipped:-0}, exit $rc")
  # Every peer and staged file a test may skip without is provided here,
  # so a skip means one went missing.
  if [ "$rc" -ne 0 ] || [ "${skipped:-0}" -ne 0 ]; then
    failed=1
    echo "---- $label $program (log: $log)"
    grep -E '^\[  (FAILED|SKIPPED) \]|Unhandled|Failure' "$log" | head -40 || true
  fi
}

# The editor's tests draw offscreen. That platform of the static Qt reads
# fonts only from its font folder; without one it measures every character
# as a box as wide as the font is tall, and no text fits where it fits on a
# screen. It gets the family that the Linux build's offscreen platform
# draws "Sans Serif" with. Wine hands the programs the QT_ variables only
# under the WINE prefix.
mkdir -p "$peers/fonts"
for face in DejaVuSans DejaVuSans-Bold DejaVuSansMono DejaVuSansMono-Bold; do
  ln -s "/usr/share/fonts/truetype/dejavu/$face.ttf" "$peers/fonts/"
done
export WINEQT_QPA_PLATFORM=offscreen WINEQT_QPA_FONTDIR
WINEQT_QPA_FONTDIR="$(winpath "$peers/fonts")"
for program in "${PROGRAMS[@]}"; do run_program "$BUILD" "$program" 64-bit; done
unset WINEQT_QPA_PLATFORM WINEQT_QPA_FONTDIR
for program in "${PROGRAMS32[@]}"; do run_program "$BUILD32" "$program" 32-bit; done

# The time zone's season as Windows reports it: Wine takes the zone of the
# process from TZ, and the host's tz database tells the bias to expect.
# Paris and Sydney are never both in standard time; Kolkata has no daylight
# time at all.
zones_ok=1
for zone in Europe/Paris Australia/Sydney Asia/Kolkata; do
  offset=$(TZ=$zone date +%z)   # +HHMM east of UTC; the bias is west of it
  bias=$(( -(10#${offset:1:2} * 60 + 10#${offset:3:2}) ))
  [ "${offset:0:1}" = "-" ] && bias=$(( -bias ))
  if ! (cd "$BUILD/tests" && TZ=$zone QV_TEST_EXPECTED_BIAS=$bias timeout 120 wine ./qv_win32_platform_tests.exe \
          --gtest_filter='Win32TimeZone.*' --gtest_color=no) >"$BUILD/timezone-${zone//\//-}.wine.log" 2>&1; then
    zones_ok=0
    echo "time zone $zone (bias $bias): see $BUILD/timezone-${zone//\//-}.wine.log"
  fi
done
if ((zones_ok)); then
  summary+=("64-bit time-zone bias in Paris, Sydney and Kolkata: passed")
else
  failed=1
  summary+=("64-bit time-zone bias: FAILED")
fi

# Arguments reach the programs whole, accents included, and the file they
# name is found: Windows would hand main() an ANSI rendering of them.
named='C:\Définitions été\Sauvegarde à l'"'"'essai.json'
mkdir -p "$WINEPREFIX/drive_c/Définitions été"
cp "$ROOT/fuzz/corpus/definition/minimal.json" "$WINEPREFIX/drive_c/Définitions été/Sauvegarde à l'essai.json"
if wine "$BUILD/qvdef.exe" show "$named" >"$BUILD/qvdef-show.wine.log" 2>&1; then
  summary+=("64-bit qvdef show with an accented file name: passed")
else
  failed=1
  summary+=("64-bit qvdef show with an accented file name: FAILED (log: $BUILD/qvdef-show.wine.log)")
fi

# The Windows qvdef itself sends a test message, its accented body whole.
mail_conf="$peers/ProgramData/Quorvel Vadi/5"
mkdir -p "$mail_conf"
printf '[EMailReporting]\r\nHost=127.0.0.1\r\nPort=%s\r\nSender=sauvegarde@example.org\r\nRecipient=moi@example.org\r\n' \
  "$plain_port" >"$mail_conf/qv.conf"
before=$(find "$peers/plain" -name '*.json' | wc -l)
if QV_PROGRAMDATA="$(winpath "$peers/ProgramData")" wine "$BUILD/qvdef.exe" mail-test --to essai@example.org \
     >"$BUILD/qvdef-mail.wine.log" 2>&1 &&
   grep -q "Message de test envoyé à essai@example.org." "$BUILD/qvdef-mail.wine.log" &&
   [ "$(find "$peers/plain" -name '*.json' | wc -l)" -eq $((before + 1)) ] &&
   grep -l '"subject": "Quorvel Vadi 5 : message de test"' "$peers/plain"/*.json | grep -q . &&
   grep -l 'Ce message de test a été envoyé' "$peers/plain"/*.json | grep -q .; then
  summary+=("64-bit qvdef mail-test through a real SMTP server: passed")
else
  failed=1
  summary+=("64-bit qvdef mail-test: FAILED (log: $BUILD/qvdef-mail.wine.log)")
fi

# Drives as Windows reports them: Wine takes a drive's target from
# dosdevices, its type from its own registry key and the label and serial
# number of a folder-backed volume from two files at its root.
drives="$(mktemp -d /tmp/qv-wine-drives.XXXXXX)"
mkdir -p "$drives/m" "$drives/n"
printf 'SAUVEGARDES' >"$drives/m/.windows-label"
printf '1234abcd' >"$drives/m/.windows-serial"
printf "Photos d'été" >"$drives/n/.windows-label"
ln -s "$drives/m" "$WINEPREFIX/dosdevices/m:"
ln -s "$drives/n" "$WINEPREFIX/dosdevices/n:"
ln -s "$drives/absent" "$WINEPREFIX/dosdevices/o:"
for drive in m:floppy n:network o:cdrom; do
  wine reg add 'HKLM\Software\Wine\Drives' /v "${drive%%:*}:" /d "${drive#*:}" /f /reg:64 >/dev/null 2>&1
done
wineserver -k  # the mount manager reads them when it starts
wine "$BUILD/qvdef.exe" drives >"$BUILD/qvdef-drives.wine.log" 2>&1 || true
drive_lines_ok=1
for expected in '^C:\\ +fixed ' '^M:\\ +removable +[A-Z0-9]+ +SAUVEGARDES +1234-ABCD ' \
                "^N:\\\\ +remote +[A-Z0-9]+ +Photos d'été " '^O:\\ +cdrom '; do
  grep -qE -- "$expected" "$BUILD/qvdef-drives.wine.log" || { drive_lines_ok=0; echo "missing drive line: $expected"; }
done
rm -rf "$drives" "$WINEPREFIX/dosdevices/m:" "$WINEPREFIX/dosdevices/n:" "$WINEPREFIX/dosdevices/o:"
if ((drive_lines_ok)); then
  summary+=("64-bit qvdef drives with staged removable, network and CD drives: passed")
else
  failed=1
  summary+=("64-bit qvdef drives: FAILED (log: $BUILD/qvdef-drives.wine.log)")
fi

echo "---- 32-bit qvuninstall end to end"
if "$ROOT/tests/uninstall/win32/uninstall_end_to_end.sh" "$BUILD32"; then
  summary+=("32-bit qvuninstall end to end: passed")
else
  failed=1
  summary+=("32-bit qvuninstall end to end: FAILED")
fi

echo "---- the Windows package, then the 64-bit editor end to end"
if "$ROOT/scripts/package-windows.sh" "$BUILD" "$BUILD32" "$BUILD/QuorvelVadi-windows.zip" &&
   "$ROOT/tests/editor/wine/package_and_editor_end_to_end.sh" "$BUILD/QuorvelVadi-windows.zip"; then
  summary+=("Windows package and editor end to end: passed")
else
  failed=1
  summary+=("Windows package and editor end to end: FAILED")
fi

echo "==== Windows tests under Wine ($(wine --version 2>/dev/null)), $(( $(date +%s) - START )) s"
printf '%s\n' "${summary[@]}"
echo "Qt for MinGW: ${qt_seconds} s (0 when the cache already held it)"
exit $failed
