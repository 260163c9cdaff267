#!/usr/bin/env bash
# The Windows qvdef, 64-bit, end to end under Wine:
#  - arguments reach the program whole, accents included, and the file they
#    name is found (Windows would hand main() an ANSI rendering of them);
#  - mail-test sends a real message through the plain SMTP server of
#    scripts/windows/wine-prefix.sh, its accented body whole;
#  - drives as Windows reports them: Wine takes a drive's target from
#    dosdevices, its type from its own registry key and the label and serial
#    number of a folder-backed volume from two files at its root.
# Uses the caller's WINEPREFIX and QV_TEST_SMTP_PLAIN; adds drives M:, N:
# and O: to the prefix and takes them away again.
#
#   tests/qvdef/wine/qvdef_end_to_end.sh <64-bit build folder>
set -uo pipefail
BUILD="$(cd "$1" && pwd)"
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
: "${WINEPREFIX:?a prepared Wine prefix is needed}"
: "${QV_TEST_SMTP_PLAIN:?the plain SMTP server of scripts/windows/wine-prefix.sh is needed}"
QVDEF="$BUILD/qvdef.exe"

work="$(mktemp -d /tmp/qv-qvdef-e2e.XXXXXX)"
cleanup() {
  rm -rf "$work" "$WINEPREFIX/dosdevices/m:" "$WINEPREFIX/dosdevices/n:" "$WINEPREFIX/dosdevices/o:"
}
trap cleanup EXIT
failed=0
check() {  # check <what> <command...>
  local what="$1"; shift
  if "$@"; then echo "  ok: $what"; else echo "  FAILED: $what"; failed=1; fi
}

echo "== qvdef show with an accented file name"
named='C:\Définitions été\Sauvegarde à l'"'"'essai.json'
mkdir -p "$WINEPREFIX/drive_c/Définitions été"
cp "$ROOT/fuzz/corpus/definition/minimal.json" "$WINEPREFIX/drive_c/Définitions été/Sauvegarde à l'essai.json"
show_named() { wine "$QVDEF" show "$named" >"$BUILD/qvdef-show.wine.log" 2>&1; }
check "shows the definition (log: $BUILD/qvdef-show.wine.log)" show_named

echo "== qvdef mail-test through a real SMTP server"
plain_port="${QV_TEST_SMTP_PLAIN%%|*}"
plain_dir="$(winepath -u "${QV_TEST_SMTP_PLAIN#*|}" 2>/dev/null)"
mail_conf="$work/ProgramData/Quorvel Vadi/5"
mkdir -p "$mail_conf"
printf '[EMailReporting]\r\nHost=127.0.0.1\r\nPort=%s\r\nSender=sauvegarde@example.org\r\nRecipient=moi@example.org\r\n' \
  "$plain_port" >"$mail_conf/qv.conf"
before=$(find "$plain_dir" -name '*.json' | wc -l)
mail_log="$BUILD/qvdef-mail.wine.log"
QV_PROGRAMDATA="$(winepath -w "$work/ProgramData" 2>/dev/null)" wine "$QVDEF" mail-test --to essai@example.org \
  >"$mail_log" 2>&1
check "mail-test ends with 0 (log: $mail_log)" test $? -eq 0
check "it says it sent the message" grep -q "Message de test envoyé à essai@example.org." "$mail_log"
check "the server received one message" test "$(find "$plain_dir" -name '*.json' | wc -l)" -eq $((before + 1))
a_message_has() { grep -lF -- "$1" "$plain_dir"/*.json | grep -q .; }
check "with the test subject" a_message_has '"subject": "Quorvel Vadi 5 : message de test"'
check "and its accented body whole" a_message_has 'Ce message de test a été envoyé'

echo "== qvdef drives with staged removable, network and CD drives"
drives="$work/drives"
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
drives_log="$BUILD/qvdef-drives.wine.log"
wine "$QVDEF" drives >"$drives_log" 2>&1
for expected in '^C:\\ +fixed ' '^M:\\ +removable +[A-Z0-9]+ +SAUVEGARDES +1234-ABCD ' \
                "^N:\\\\ +remote +[A-Z0-9]+ +Photos d'été " '^O:\\ +cdrom '; do
  check "a drive line $expected (log: $drives_log)" grep -qE -- "$expected" "$drives_log"
done

exit $failed
