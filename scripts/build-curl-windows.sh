#!/usr/bin/env bash
# Builds a static libcurl for a MinGW-w64 target from Debian's own source
# package of curl, with Windows' TLS (Schannel) and SMTP as its only
# protocols: what the e-mail agent needs, and nothing for the Windows
# programs to ship beside them. Debian packages no libcurl for MinGW.
#
#   scripts/build-curl-windows.sh <toolchain file> <work folder>
#
# Installs into <work folder>/prefix (give CMake
# -DCURL_DIR=<work folder>/prefix/lib/cmake/CURL) and does nothing when that
# install is already there. Needs network access to Debian's source archive
# and dpkg-dev.
set -euo pipefail

TOOLCHAIN="$(realpath "$1")"
mkdir -p "$2"
WORK="$(realpath "$2")"
PREFIX="$WORK/prefix"
[ -f "$PREFIX/lib/cmake/CURL/CURLConfig.cmake" ] && exit 0

# Debian's sources through a private apt state, so that the machine's own
# package lists and sources stay as they are.
apt_state="$WORK/apt"
rm -rf "$apt_state" "$WORK/source"
mkdir -p "$apt_state/lists/partial" "$apt_state/cache/archives/partial" "$WORK/source"
. /etc/os-release
printf 'deb-src http://deb.debian.org/debian %s main\ndeb-src http://deb.debian.org/debian-security %s-security main\n' \
  "$VERSION_CODENAME" "$VERSION_CODENAME" >"$apt_state/sources.list"
apt_options=(-o "Dir::Etc::SourceList=$apt_state/sources.list" -o Dir::Etc::SourceParts=/dev/null
             -o "Dir::State::Lists=$apt_state/lists" -o "Dir::Cache=$apt_state/cache"
             -o APT::Sandbox::User=root -o Acquire::Retries=3 -qq)
apt-get "${apt_options[@]}" update
(cd "$WORK/source" && apt-get "${apt_options[@]}" source curl >/dev/null)
src="$(find "$WORK/source" -mindepth 1 -maxdepth 1 -type d -name 'curl-*' | head -1)"
[ -n "$src" ] || { echo "build-curl-windows: no curl source unpacked" >&2; exit 1; }

# HTTP stays: a fix Debian carries for the other protocols calls into it.
disabled=()
for feature in ALTSVC COOKIES DICT DOH FILE FTP GOPHER HSTS IMAP LDAP LDAPS MQTT NETRC POP3 PROXY RTSP SMB \
               TELNET TFTP; do
  disabled+=("-DCURL_DISABLE_$feature=ON")
done
cmake -S "$src" -B "$WORK/build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" \
  -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF \
  -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBPSL=OFF \
  -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF -DUSE_WIN32_IDN=OFF \
  -DENABLE_UNICODE=ON "${disabled[@]}" >"$WORK/configure.log"
cmake --build "$WORK/build" >"$WORK/build.log"
cmake --install "$WORK/build" >/dev/null
rm -rf "$apt_state" "$WORK/source" "$WORK/build"
