#!/usr/bin/env bash
# Installs, with apt-get, what building and testing need and is missing.
# Usage: scripts/setup.sh run|test
# Idempotent: installs nothing when every package is there already.
set -euo pipefail

profile="${1:-test}"
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

build_packages=(g++ cmake ninja-build pkg-config nlohmann-json3-dev qt6-base-dev libsmbclient-dev libcurl4-openssl-dev adwaita-icon-theme liblnk1 libblkid-dev qt6-translations-l10n)
test_packages=(libgtest-dev googletest python3 python3-dateutil clang clang-format libclang-rt-14-dev libsmbclient-dev libcurl4-openssl-dev samba python3-aiosmtpd openssl strace dosfstools e2fsprogs ntfs-3g exfatprogs exfat-fuse fusefat xvfb at-spi2-core python3-pyatspi xdotool)

case "$profile" in
  run) wanted=("${build_packages[@]}") ;;
  test) wanted=("${build_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 run|test" >&2; exit 2 ;;
esac

qv_install_missing "${wanted[@]}"
