#!/usr/bin/env bash
# Makes the Windows package: one zip holding qvbackupeditor.exe and
# qvdef.exe (64-bit), qvuninstall.exe (32-bit, as the previous version it
# removes) and a short read-me in French, ready to copy onto a Windows
# machine. Every program is static apart from Windows' own DLLs.
#
#   scripts/package-windows.sh <64-bit build folder> <32-bit build folder> <zip>
set -euo pipefail

BUILD64="$(realpath "$1")"
BUILD32="$(realpath "$2")"
ZIP="$(realpath -m "$3")"
for program in "$BUILD64/qvbackupeditor.exe" "$BUILD64/qvdef.exe" "$BUILD32/qvuninstall.exe"; do
  [ -f "$program" ] || { echo "package-windows: $program is missing" >&2; exit 1; }
done

stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
folder="$stage/QuorvelVadi"
mkdir -p "$folder"
cp "$BUILD64/qvbackupeditor.exe" "$BUILD64/qvdef.exe" "$BUILD32/qvuninstall.exe" "$folder/"
x86_64-w64-mingw32-strip "$folder/qvbackupeditor.exe" "$folder/qvdef.exe"
i686-w64-mingw32-strip "$folder/qvuninstall.exe"
# UTF-8 with its byte-order mark and CRLF line ends, so that every Notepad
# shows the accents and the lines.
{
  printf '\xef\xbb\xbf'
  sed 's/$/\r/' <<'TEXT'
Quorvel Vadi 5 - Editeur de sauvegardes
=======================================

Contenu
-------
qvbackupeditor.exe  L'éditeur de sauvegardes : décrit ce qui est sauvegardé,
                    où, quand et comment.
                      qvbackupeditor.exe -createbackup
                      qvbackupeditor.exe -editbackup:"C:\ProgramData\...\Ma sauvegarde.qvdef"
qvdef.exe           Le compagnon en ligne de commande des définitions de
                    sauvegarde (qvdef.exe help pour la liste des commandes).
qvuninstall.exe     Désinstalle la version précédente du logiciel.

Installation
------------
Copiez le dossier QuorvelVadi où vous voulez (par exemple dans
C:\Program Files). Les programmes n'ont besoin d'aucune autre bibliothèque
que celles de Windows. Windows 10 ou 11, 64 bits.
TEXT
} >"$folder/LISEZMOI.txt"
rm -f "$ZIP"
(cd "$stage" && cmake -E tar cf "$ZIP" --format=zip QuorvelVadi)
echo "package-windows: $ZIP ($(du -k "$ZIP" | cut -f1) KiB)"
