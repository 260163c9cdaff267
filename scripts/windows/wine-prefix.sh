# Step 3 of scripts/test-windows.sh, sourced by it: a private, headless Wine
# prefix and, on the host, the peers and staged files that the tests under
# Wine take from their environment. Exports WINEPREFIX and what the tests
# read; QV_WINE_PEERS is the host folder of the peers. Ends the prefix's
# server and the peers when the calling shell exits (its EXIT trap).
# Source it, do not run it.
# shellcheck shell=bash

qv_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
export WINEPREFIX
WINEPREFIX="$(mktemp -d /tmp/qv-wineprefix.XXXXXX)"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine turns Unix file names and arguments into UTF-16 through the locale.
export LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
export QV_WINE_PEERS
QV_WINE_PEERS="$(mktemp -d /tmp/qv-wine-peers.XXXXXX)"
qv_wine_smtp_pids=()
qv_wine_cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  ((${#qv_wine_smtp_pids[@]})) && kill "${qv_wine_smtp_pids[@]}" 2>/dev/null
  rm -rf "$WINEPREFIX" "$QV_WINE_PEERS"
}
trap qv_wine_cleanup EXIT
wineboot -i >/dev/null 2>&1
# Windows' system fonts, so that the runs on a display draw and measure the
# editor as a Windows user sees it (wine-desktop.sh); 100 % until a run says
# otherwise.
. "$qv_root/scripts/windows/wine-desktop.sh"
qv_wine_desktop_fonts || echo "---- the prefix did not take Windows' system fonts"
wineserver -w

qv_winpath() { winepath -w "$1" 2>/dev/null; }

# The e-mail tests' SMTP servers (tests/services/smtp_server_external.cpp):
# one plain, refusing one recipient, and one with implicit TLS whose
# certificate names localhost. They never stall (run-tests.sh says so).
read -r qv_plain_port qv_tls_port qv_unused_port < <(/usr/bin/python3 -c '
import socket
sockets = [socket.socket() for _ in range(3)]
for s in sockets: s.bind(("127.0.0.1", 0))
print(*(s.getsockname()[1] for s in sockets))')
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost \
  -addext subjectAltName=DNS:localhost,IP:127.0.0.1 \
  -keyout "$QV_WINE_PEERS/key.pem" -out "$QV_WINE_PEERS/cert.pem" >/dev/null 2>&1
mkdir -p "$QV_WINE_PEERS/plain" "$QV_WINE_PEERS/tls"
/usr/bin/python3 "$qv_root/tests/services/smtp_test_server.py" --port "$qv_plain_port" --out "$QV_WINE_PEERS/plain" \
  --refuse inconnu@example.org >"$QV_WINE_PEERS/plain.log" 2>&1 &
qv_wine_smtp_pids+=($!)
/usr/bin/python3 "$qv_root/tests/services/smtp_test_server.py" --port "$qv_tls_port" --out "$QV_WINE_PEERS/tls" \
  --cert "$QV_WINE_PEERS/cert.pem" --key "$QV_WINE_PEERS/key.pem" >"$QV_WINE_PEERS/tls.log" 2>&1 &
qv_wine_smtp_pids+=($!)
for _ in $(seq 100); do
  [ -e "$QV_WINE_PEERS/plain/ready" ] && [ -e "$QV_WINE_PEERS/tls/ready" ] && break
  sleep 0.1
done
if ! [ -e "$QV_WINE_PEERS/plain/ready" ] || ! [ -e "$QV_WINE_PEERS/tls/ready" ]; then
  # The e-mail tests would fail without saying why: the logs go first.
  echo "---- the SMTP test servers did not start"
  cat "$QV_WINE_PEERS/plain.log" "$QV_WINE_PEERS/tls.log"
fi
export QV_TEST_SMTP_PLAIN QV_TEST_SMTP_TLS
QV_TEST_SMTP_PLAIN="$qv_plain_port|$(qv_winpath "$QV_WINE_PEERS/plain")"
QV_TEST_SMTP_TLS="$qv_tls_port|$(qv_winpath "$QV_WINE_PEERS/tls")|$(qv_winpath "$QV_WINE_PEERS/cert.pem")"
export QV_TEST_SMTP_UNUSED_PORT="$qv_unused_port"

# Wine's CreateSymbolicLinkW makes nothing: the size walk's test gets its
# tree, with a directory link back to its top, made here (see
# Win32TreeWalk in tests/platform/win32/win32_backend_test.cpp).
qv_linked="$QV_WINE_PEERS/linked tree"
mkdir -p "$qv_linked/Photos/Été"
printf 1 >"$qv_linked/un.txt"
head -c 10 /dev/zero >"$qv_linked/Photos/dix.jpg"
head -c 100 /dev/zero >"$qv_linked/Photos/Été/cent.jpg"
ln -s "$qv_linked" "$qv_linked/Photos/Été/retour"
export QV_TEST_LINKED_TREE
QV_TEST_LINKED_TREE="$(qv_winpath "$qv_linked")"

# The editor's tests draw offscreen. That platform of the static Qt reads
# fonts only from its font folder; without one it measures every character
# as a box as wide as the font is tall, and no text fits where it fits on a
# screen. It gets the family that the Linux build's offscreen platform
# draws "Sans Serif" with. run-tests.sh hands it to the programs.
mkdir -p "$QV_WINE_PEERS/fonts"
for face in DejaVuSans DejaVuSans-Bold DejaVuSansMono DejaVuSansMono-Bold; do
  ln -s "/usr/share/fonts/truetype/dejavu/$face.ttf" "$QV_WINE_PEERS/fonts/"
done
export QV_WINE_FONTS
QV_WINE_FONTS="$(qv_winpath "$QV_WINE_PEERS/fonts")"
