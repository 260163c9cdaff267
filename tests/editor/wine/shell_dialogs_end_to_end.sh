#!/usr/bin/env bash
# The shell's own dialogs as the Windows editor opens them, under Wine's X11
# driver on a private Xvfb, each answered through the keyboard and its
# answer read back from the saved definition with qvdef.exe show:
#  - the item browser (SHBrowseForFolderW from the source editor's
#    "&Parcourir"): the user finds a subfolder of the item's folder in the
#    tree and confirms; the item becomes that subfolder (Windows opens it
#    on the item's folder, Wine does not: see below);
#  - the network browser (SHBrowseForFolderW rooted at the network
#    neighbourhood, with an edit box): a share typed as \\server\share,
#    which Wine does not read (see below): nothing may be added then;
#  - explorer.exe /select,"ITEM" from the item's menu ("Afficher dans
#    l'explorateur Windows"): a window on the item's folder;
#  - the folder picker (IFileOpenDialog in folder mode, the destination's
#    "Parcourir..."): a folder typed in its name box.
# QV_WINDOWS_SHOTS names a folder for the browsers as Wine draws them
# (windows-*.png).
# Uses the caller's WINEPREFIX (scripts/windows/wine-prefix.sh).
#
#   tests/editor/wine/shell_dialogs_end_to_end.sh <64-bit build folder>
set -uo pipefail
BUILD="$(cd "$1" && pwd)"
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
: "${WINEPREFIX:?a prepared Wine prefix is needed}"
EDITOR="$BUILD/qvbackupeditor.exe" QVDEF="$BUILD/qvdef.exe"
work="$(mktemp -d /tmp/qv-shell-e2e.XXXXXX)"
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  [ -n "${QV_XVFB_PID:-}" ] && kill "$QV_XVFB_PID" 2>/dev/null
  rm -rf "$work" "$WINEPREFIX/drive_c/qvshell"
}
trap cleanup EXIT
failed=0
check() {  # check <what> <command...>
  local what="$1"; shift
  if "$@"; then echo "  ok: $what"; else echo "  FAILED: $what"; failed=1; fi
}

. "$ROOT/scripts/lib.sh"
qv_start_xvfb || exit 1
export DISPLAY="$QV_XVFB_DISPLAY"
wineserver -k >/dev/null 2>&1 || true  # the prefix's earlier server had no display
# The shell's dialogs in French, as the product's users see them: Wine's
# Windows language follows LC_ALL, whether or not the host has the locale.
export LC_ALL=fr_FR.UTF-8 2>/dev/null

focused_window() {  # focused_window <title pattern> <seconds>
  local deadline=$(( $(date +%s) + $2 )) id
  while [ "$(date +%s)" -lt "$deadline" ]; do
    id="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1)"
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.5
  done
  return 1
}
# Every dialog of the editor is titled "Quorvel Vadi" and the shell's
# titles depend on Wine's language: a dialog is the window that was not
# there before. Wine gives a new modal window the keyboard (there is no
# window manager).
visible_windows() { xdotool search --onlyvisible --name '.' 2>/dev/null | sort; }
opened_window() {  # opened_window <windows before> <seconds>: the id of one that is new
  local deadline=$(( $(date +%s) + $2 )) id
  while [ "$(date +%s)" -lt "$deadline" ]; do
    id="$(comm -13 <(echo "$1") <(visible_windows) | tail -1)"
    [ -n "$id" ] && { sleep 1; echo "$id"; return 0; }
    sleep 0.5
  done
  return 1
}
keys() { sleep 0.7; xdotool key --clearmodifiers "$@" 2>/dev/null; }
note() {  # note <window> <name>: the window for the record (QV_E2E_KEEP)
  sleep 1
  timeout 30 import -window "$1" "$work/$2.png" 2>/dev/null || true
}
shot() {  # shot <window> <name>: for the record, and into QV_WINDOWS_SHOTS
  note "$1" "$2"
  [ -n "${QV_WINDOWS_SHOTS:-}" ] && cp "$work/$2.png" "$QV_WINDOWS_SHOTS/windows-$2.png" 2>/dev/null
  return 0
}
# A click on the editor's category list: opening a page is not what is
# tried here, and the list's keyboard path depends on where the focus
# starts.
category() {  # category <window> <row from 0>
  xdotool mousemove --window "$1" 60 $(( 19 + 34 * $2 )) click 1 2>/dev/null
}

stage="$WINEPREFIX/drive_c/qvshell"
mkdir -p "$stage/Photos/2026" "$stage/Sauvegardes" "$stage/Cible"
# An identifier and a name of its own (the repository refuses an empty
# identifier and one it already holds).
run_id="$(date +%s)"
sed -e "s/\"name\": \"\"/\"name\": \"Coquillages $run_id\"/" -e "s/\"id\": \"\"/\"id\": \"shell-e2e-$run_id\"/" \
    -e 's/"C:\\\\Documents"/"C:\\\\qvshell\\\\Photos"/' \
    -e 's/"E:\\\\Sauvegardes"/"C:\\\\qvshell\\\\Sauvegardes"/' \
    "$ROOT/tests/repository/reliability/definition_template.json" >"$stage/Coquillages-$run_id.qvdef"
entry="$(wine "$QVDEF" import "C:\\qvshell\\Coquillages-$run_id.qvdef" 2>"$work/import.err" | tr -d '\r')"
file="${entry#*$'\t'}"
check "the definition is imported into the repository" test -n "$entry" -a "$file" != "$entry"
printf '@"%s" -editbackup:"%s"\r\n' "$(winepath -w "$EDITOR" 2>/dev/null)" "$file" >"$stage/edit.bat"
wine cmd /c 'C:\qvshell\edit.bat' >"$work/edit.out" 2>&1 &
pid=$!
if ! main="$(focused_window '^Quorvel Vadi$' 90)"; then
  echo "  FAILED: the editor's window opens"; exit 1
fi
sleep 2

echo "== the item browser, from the source editor"
category "$main" 1
sleep 1
# The first item of the list, then "&Editer".
xdotool mousemove --window "$main" 300 57 click 1 2>/dev/null
before="$(visible_windows)"
keys alt+e
if source="$(opened_window "$before" 20)"; then
  before="$(visible_windows)"
  keys alt+p
  if browser="$(opened_window "$before" 20)"; then
    note "$browser" item-browser-opened
    # Windows opens it on the item's folder (the path handed to it when it
    # opens, BFFM_SETSELECTIONW). Wine's browser does not select a path
    # handed to it that way: it opens on its tree as it is, "Poste de
    # travail" and C: open, and the user finds the folder by typing its
    # name. The preselection itself is tried without the shell in
    # tests/platform/win32/shell_browse_test.cpp.
    # Wine's browser opens with the keyboard on "OK": back to the tree.
    keys shift+Tab
    # The tree finds an item by its first letters; a pause ends a search.
    for step in qvshell Right Photos Right 2026; do
      sleep 1.5
      case "$step" in
        Right) xdotool key --clearmodifiers Right 2>/dev/null ;;
        *) xdotool type --delay 60 "$step" 2>/dev/null ;;
      esac
    done
    shot "$browser" item-browser
    keys Return
  else
    echo "  FAILED: the shell's item browser opens"; failed=1
  fi
  sleep 2
  note "$source" item-browser-answered
  xdotool windowfocus --sync "$source" 2>/dev/null
  keys alt+o
else
  echo "  FAILED: the source editor opens"; failed=1
fi

echo "== explorer.exe /select, from the item's menu"
sleep 1
xdotool windowfocus --sync "$main" 2>/dev/null
xdotool mousemove --window "$main" 300 57 click 1 2>/dev/null
keys shift+F10
sleep 1
# The menu is a window of its own: what opens is looked for once it shows.
before="$(visible_windows)"
keys x
if explorer="$(opened_window "$before" 30)"; then
  explorer_title="$(xdotool getwindowname "$explorer" 2>/dev/null)"
  shot "$explorer" explorer-select
  # Explorer opens on the folder that holds the item (C:\qvshell\Photos),
  # the item selected in it.
  check "explorer.exe shows the item's folder ($explorer_title)" grep -q 'Photos' <<<"$explorer_title"
  # Closed as a user does, so that the editor has the keyboard again.
  xdotool windowfocus --sync "$explorer" 2>/dev/null
  keys alt+F4
  deadline=$(( $(date +%s) + 10 ))
  while visible_windows | grep -qx "$explorer" && [ "$(date +%s)" -lt "$deadline" ]; do sleep 0.3; done
else
  echo "  FAILED: explorer.exe opens from the item's menu"; failed=1
fi

echo "== the network browser, a share typed in its edit box"
sleep 1
xdotool windowfocus --sync "$main" 2>/dev/null
before="$(visible_windows)"
keys alt+a
if choice="$(opened_window "$before" 20)"; then
  # The second choice: "Sauvegarder une ressource réseau".
  before="$(visible_windows)"
  keys Tab space
  if browser="$(opened_window "$before" 20)"; then
    note "$browser" network-browser-opened
    # The tree has the keyboard; the edit box ("Dossier :") comes next.
    keys Tab ctrl+a
    xdotool type --delay 40 '\\serveur\partage' 2>/dev/null
    shot "$browser" network-browser
    before="$(visible_windows)"
    keys Return
    # Windows reads the edit box and answers the typed share. Wine's
    # browser does not read it: it answers the item selected in its tree,
    # the network neighbourhood itself, which has no file-system path, and
    # its neighbourhood lists no share to pick instead. So under Wine the
    # browser ends without a share and nothing may be added (no source
    # editor opens); the conversion of a chosen item, network
    # neighbourhood included, is tried without the shell in
    # tests/platform/win32/shell_browse_test.cpp.
    if source="$(opened_window "$before" 10)"; then
      wine_network_item=1
      xdotool windowfocus --sync "$source" 2>/dev/null
      keys alt+o
    else
      wine_network_item=0
    fi
  else
    echo "  FAILED: the shell's network browser opens"; failed=1
  fi
else
  echo "  FAILED: the choice of what to add opens"; failed=1
fi

echo "== the folder picker of the destination"
sleep 1
xdotool windowfocus --sync "$main" 2>/dev/null
category "$main" 2
sleep 1
before="$(visible_windows)"
keys alt+s Tab space
if picker="$(opened_window "$before" 20)"; then
  shot "$picker" folder-picker
  xdotool type --delay 40 'C:\qvshell\Cible' 2>/dev/null
  keys Return
  sleep 1
  # The picker went into the folder: choosing it now picks it.
  if visible_windows | grep -qx "$picker"; then keys Return; fi
else
  echo "  FAILED: the system's folder picker opens"; failed=1
fi

sleep 1
timeout 30 import -window root "$work/before-save.png" 2>/dev/null || true
xdotool windowfocus --sync "$main" 2>/dev/null
keys ctrl+s
deadline=$(( $(date +%s) + 60 ))
while kill -0 "$pid" 2>/dev/null && [ "$(date +%s)" -lt "$deadline" ]; do sleep 0.3; done
kill "$pid" 2>/dev/null

shown="$(wine "$QVDEF" show "$file" 2>&1 | tr -d '\r')"
echo "$shown" >"$work/show.out"
check "the item browser's choice is the item (C:\\qvshell\\Photos\\2026)" \
  grep -qF '"C:\\qvshell\\Photos\\2026' <<<"$shown"
if [ "${wine_network_item:-0}" = 1 ]; then
  check "the network browser's typed share is a new item" grep -qF '"\\\\serveur\\partage' <<<"$shown"
else
  no_pathless_item() { ! grep -qF '::{' <<<"$shown"; }
  check "Wine's network browser, without the typed share, adds no path-less item" no_pathless_item
fi
check "the folder picker's folder is the destination" grep -qF '"C:\\qvshell\\Cible"' <<<"$shown"
if ((failed)) || [ -n "${QV_E2E_KEEP:-}" ]; then
  echo "---- outputs"; tail -n 5 "$work/edit.out" "$work/import.err" 2>/dev/null
  grep -A1 '"PathName"' "$work/show.out"
  [ -n "${QV_E2E_KEEP:-}" ] && cp "$work"/*.png "$QV_E2E_KEEP"/ 2>/dev/null
fi
exit $failed
