# What a Windows 10 or 11 desktop has and a fresh Wine prefix lacks, for
# the runs under Wine and the Windows screenshots: its system fonts and its
# display scale. Sourced by scripts/windows/wine-prefix.sh and
# scripts/screenshots-windows.sh; the functions work on the prefix named by
# WINEPREFIX, through Wine's own reg.
# shellcheck shell=bash

# qv_wine_desktop_fonts: the system fonts of Windows 10 and 11, and a face
# behind their name.
#
# Qt's Windows platform takes the application's font from the system's
# message font (SystemParametersInfo, NONCLIENTMETRICS.lfMessageFont), its
# lists' font from the icon title font and its menus' from the menu font.
# Windows 10 and 11 answer Segoe UI, 9 pt, for each. A fresh prefix
# answers "MS Shell Dlg", 8 pt, which Wine maps to its own Tahoma; but
# Debian's Wine installed without its recommended fonts has no Tahoma at
# all, so the name fell through to whichever face came first (a serif), and
# the editor was drawn and measured in it.
#
# Here the prefix answers Segoe UI, 9 pt, as Windows does, and a face of
# fonts-wine stands behind the name: Wine's Tahoma, made to Tahoma's
# metrics. Segoe UI has no metric twin among Debian's fonts. Tahoma is the
# Windows interface face that Segoe UI followed, of about its width per
# point (Segoe UI's lines are taller: 16 pixels at 9 pt against 14); it is
# also the face Windows gives "MS Shell Dlg 2" and Wine gives every dialog
# font name, so Wine's own dialogs keep the face they are made for. Of the
# other candidates, Liberation Sans (Arial's metrics, fonts-liberation2)
# sets the editor's labels 2 to 3 % narrower than Tahoma, so it would sooner
# hide a label that Windows cuts, and DejaVu Sans, Verdana-wide, 9 to 12 %
# wider. Liberation Sans is installed all the same: it is Wine's fallback
# for the names no font answers (Arial, Microsoft Sans Serif...), and
# Debian recommends it with Wine as it does fonts-wine.
#
# The font files go where Windows keeps them, registered as Windows
# registers a font, in both registry views (DirectWrite, which Qt draws
# with, lists the fonts from there); "Segoe UI" becomes Tahoma through
# Wine's font replacements, which GDI and DirectWrite both read.
qv_wine_desktop_fonts() {
  local fonts="$WINEPREFIX/drive_c/windows/Fonts" reg="$WINEPREFIX/drive_c/qv-desktop-fonts.reg" face
  mkdir -p "$fonts"
  cp /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf "$fonts/"
  {
    printf 'REGEDIT4\r\n\r\n'
    for key in 'Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts' \
               'Software\\Wow6432Node\\Microsoft\\Windows NT\\CurrentVersion\\Fonts'; do
      printf '[HKEY_LOCAL_MACHINE\\%s]\r\n"Tahoma (TrueType)"="tahoma.ttf"\r\n' "$key"
      printf '"Tahoma Bold (TrueType)"="tahomabd.ttf"\r\n\r\n'
    done
    printf '[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n"Segoe UI"="Tahoma"\r\n\r\n'
    # Segoe UI, 9 pt at 96 DPI (-12 pixels), regular, ClearType: the
    # LOGFONTW that Windows 10 and 11 keep for each of these.
    face="$(qv_logfont_hex -12 400 'Segoe UI')"
    printf '[HKEY_CURRENT_USER\\Control Panel\\Desktop\\WindowMetrics]\r\n'
    for name in MessageFont IconFont MenuFont StatusFont CaptionFont SmCaptionFont; do
      printf '"%s"=hex:%s\r\n' "$name" "$face"
    done
  } >"$reg"
  wine reg import 'C:\qv-desktop-fonts.reg' /reg:64 >/dev/null 2>&1
  local rc=$?
  rm -f "$reg"
  return $rc
}

# qv_logfont_hex <height> <weight> <face>: a LOGFONTW as a .reg file's hex
# bytes (little-endian; DEFAULT_CHARSET, CLEARTYPE_QUALITY).
qv_logfont_hex() {
  local height=$1 weight=$2 face=$3 bytes=() value i
  for value in "$height" 0 0 0 "$weight"; do
    for i in 0 8 16 24; do bytes+=("$(printf '%02x' $(( (value >> i) & 255 )))"); done
  done
  bytes+=(00 00 00 01 00 00 05 00)
  for ((i = 0; i < 32; i++)); do
    if ((i < ${#face})); then bytes+=("$(printf '%02x' "'${face:i:1}")" 00); else bytes+=(00 00); fi
  done
  (IFS=,; echo "${bytes[*]}")
}

# qv_wine_scale <percent>: the display scale a user picks in Windows'
# settings (100, 125, 150...), as the system DPI Wine reads at each
# program's start (HKCU\Control Panel\Desktop, LogPixels; 96 is 100 %).
qv_wine_scale() {
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d $(( 96 * $1 / 100 )) /f /reg:64 >/dev/null 2>&1
}
