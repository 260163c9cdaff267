#!/usr/bin/env bash
# Builds a static Qt (its base module: Core, Gui, Widgets, Test and the
# Windows and offscreen platform plugins) for a MinGW-w64 target from
# Debian's own source package of qt6-base, at the version of the machine's
# Qt: its moc, rcc and uic run for the cross build (QT_HOST_PATH=/usr), and
# their output must match the target's headers. Debian packages no Qt for
# MinGW.
#
#   scripts/build-qt-windows.sh <toolchain file> [<cache folder>]
#
# The cache folder defaults to
# /var/cache/qv-deps/qt6-base-<Debian version>-<MinGW triplet>, outside any
# work tree so that every checkout shares one build (about 15 minutes on two
# cores, 100 MB installed). Installs into <cache folder>/prefix and prints
# that folder, alone on the standard output, for CMake's
# -DCMAKE_PREFIX_PATH; an install that did not complete is built again.
# Progress goes to the standard error, logs to <cache folder>/*.log. Needs the
# host's qt6-base-dev-tools, network access to Debian's source archive and
# dpkg-dev.
set -euo pipefail

TOOLCHAIN="$(realpath "$1")"
triplet="$(sed -n 's/^set(QV_MINGW_TRIPLET \(.*\))$/\1/p' "$TOOLCHAIN")"
[ -n "$triplet" ] || { echo "build-qt-windows: no QV_MINGW_TRIPLET in $TOOLCHAIN" >&2; exit 1; }
version="$(dpkg-query -W -f='${Version}' qt6-base-dev-tools 2>/dev/null || true)"
[ -n "$version" ] || { echo "build-qt-windows: the host's qt6-base-dev-tools is not installed" >&2; exit 1; }
WORK="${2:-/var/cache/qv-deps/qt6-base-$version-$triplet}"
mkdir -p "$WORK"
WORK="$(realpath "$WORK")"
PREFIX="$WORK/prefix"
# Written last: an interrupted build or install is never taken for a
# complete one.
done_mark="$WORK/complete"
if [ -f "$done_mark" ] && [ -f "$PREFIX/lib/cmake/Qt6/Qt6Config.cmake" ]; then
  echo "build-qt-windows: reusing Qt $version for $triplet in $PREFIX" >&2
  echo "$PREFIX"
  exit 0
fi
echo "build-qt-windows: building Qt $version for $triplet into $PREFIX (log: $WORK/build.log)" >&2

# The toolchain goes with the build: Qt's installed toolchain file
# (lib/cmake/Qt6/qt.toolchain.cmake) loads it again for Qt's users, and the
# cache outlives any work tree.
mkdir -p "$WORK/toolchain"
cp "$(dirname "$TOOLCHAIN")"/mingw-w64-*.cmake "$WORK/toolchain/"
TOOLCHAIN="$WORK/toolchain/$(basename "$TOOLCHAIN")"

# Debian's sources through a private apt state, so that the machine's own
# package lists and sources stay as they are.
apt_state="$WORK/apt"
rm -rf "$apt_state" "$WORK/source" "$WORK/build" "$PREFIX"
mkdir -p "$apt_state/lists/partial" "$apt_state/cache/archives/partial" "$WORK/source"
. /etc/os-release
printf 'deb-src http://deb.debian.org/debian %s main\ndeb-src http://deb.debian.org/debian-security %s-security main\ndeb-src http://deb.debian.org/debian %s-updates main\n' \
  "$VERSION_CODENAME" "$VERSION_CODENAME" "$VERSION_CODENAME" >"$apt_state/sources.list"
apt_options=(-o "Dir::Etc::SourceList=$apt_state/sources.list" -o Dir::Etc::SourceParts=/dev/null
             -o "Dir::State::Lists=$apt_state/lists" -o "Dir::Cache=$apt_state/cache"
             -o APT::Sandbox::User=root -o Acquire::Retries=3 -qq)
apt-get "${apt_options[@]}" update >&2
(cd "$WORK/source" && apt-get "${apt_options[@]}" source "qt6-base=$version" >/dev/null)
src="$(find "$WORK/source" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -1)"
[ -n "$src" ] || { echo "build-qt-windows: no qt6-base source unpacked" >&2; exit 1; }

# What the editor and its tests use, nothing else. OpenGL goes from the
# input too: with the feature alone off, the Windows platform plugin still
# expects it. DirectWrite's font database comes with direct2d, so only its
# 1.1 renderer goes. Debian's source ships no Wintab headers, hence no
# tablet events. The image and text libraries are Qt's bundled copies:
# nothing of the build machine's own libraries may reach a Windows program.
features=(
  sql network dbus printsupport xml concurrent opengl vulkan direct2d1_1 tabletevent jpeg
  pkg_config icu zstd glib system_zlib system_png system_freetype system_harfbuzz system_pcre2
)
off=()
for feature in "${features[@]}"; do off+=("-DFEATURE_$feature=OFF"); done
cmake -S "$src" -B "$WORK/build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DBUILD_SHARED_LIBS=OFF -DFEATURE_static_runtime=ON -DINPUT_opengl=no \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
  -DFEATURE_widgets=ON -DFEATURE_testlib=ON -DFEATURE_freetype=ON -DFEATURE_harfbuzz=ON -DFEATURE_png=ON \
  "${off[@]}" >"$WORK/configure.log" 2>&1 ||
  { echo "build-qt-windows: configure failed, see $WORK/configure.log" >&2; exit 1; }
cmake --build "$WORK/build" -j "${QV_JOBS:-2}" >"$WORK/build.log" 2>&1 ||
  { echo "build-qt-windows: build failed, see $WORK/build.log" >&2; exit 1; }
cmake --install "$WORK/build" >"$WORK/install.log" 2>&1
rm -rf "$apt_state" "$WORK/source" "$WORK/build"
touch "$done_mark"
echo "build-qt-windows: Qt $version for $triplet installed in $PREFIX ($(du -sh "$PREFIX" | cut -f1))" >&2
echo "$PREFIX"
