#!/usr/bin/env bash
# Step 1 of scripts/test-windows.sh: installs with apt-get what the Windows
# builds and their runs under Wine need and is missing (as root or with
# sudo); the 32-bit Wine needs the i386 architecture, which it adds. The
# editor's end-to-end run compares its window before and after typing with
# ImageMagick's import and compare. The Wine prefix takes Wine's Tahoma
# (fonts-wine) behind Windows' system font and Liberation Sans as Wine's
# fallback (scripts/windows/wine-desktop.sh).
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"
qv_install_missing cmake ninja-build g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix googletest \
  nlohmann-json3-dev dpkg-dev openssl python3-aiosmtpd wixl xvfb wine wine64 wine32:i386 \
  qt6-base-dev-tools qt6-translations-l10n perl xdotool x11-utils imagemagick fonts-dejavu-core \
  fonts-wine fonts-liberation2
