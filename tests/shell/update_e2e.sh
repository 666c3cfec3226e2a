#!/usr/bin/env bash
# The update flow end to end under Xvfb: an installed 0.1.1 is offered 0.1.2
# by a loopback https feed, "立即更新" is pressed in the real window, and
# the restarted program asks the feed as 0.1.2. Both versions are built
# beside the main build (sharing its compiler cache) with a feed address, a
# minisign key pair and a certificate made for this run; nothing is kept.
#   update_e2e.sh SOURCE_DIR SCREENSHOT_DIR
set -euo pipefail
source_dir=$1
shots=$2
work=$(mktemp -d)
server_pid=
cleanup() {
  # The feed writes its log into the folder until it has ended.
  [[ -z "$server_pid" ]] || { kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null || true; }
  [[ -n "${KEEP_WORK:-}" ]] || rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
mkdir -p "$shots"

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
feed="https://127.0.0.1:$port/desktop-releases/latest.json"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 -subj /CN=127.0.0.1 \
  -addext subjectAltName=IP:127.0.0.1 -keyout "$work/host-key.pem" -out "$work/host-cert.pem" 2>/dev/null
# The builds trust the system's roots and this run's certificate.
cat /etc/ssl/certs/ca-certificates.crt "$work/host-cert.pem" >"$work/roots.pem"
minisign -G -W -p "$work/release.pub" -s "$work/release.key" >/dev/null
printf '{"endpoints": ["%s"], "pubkey": "%s"}\n' "$feed" "$(base64 -w0 "$work/release.pub")" >"$work/updater_settings.json"

# Installs one version into <prefix> with the agreed layout. The build
# folder sits beside the main one, so the compiler cache gives back what the
# main build compiled (cmake/compiler_cache.cmake).
build_dir="$source_dir/build-update-e2e"
install_version() {
  local version=$1 prefix=$2
  cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTESS_BUILD_TESTS=OFF -DTESS_UPDATER_SETTINGS="$work/updater_settings.json" -DTESS_CA_BUNDLE="$work/roots.pem" \
    -DTESS_VERSION="$version" >"$work/cmake.log" || fail "configure $version: $(tail -20 "$work/cmake.log")"
  cmake --build "$build_dir" -j 4 --target tessellarium >"$work/build.log" 2>&1 || fail "build $version: $(tail -40 "$work/build.log")"
  mkdir -p "$prefix/lib/tessellarium" "$prefix/bin"
  cp "$build_dir/tessellarium" "$prefix/lib/tessellarium/"
  # A package holds real files, never links to the system's tools.
  cp -rL "$build_dir/resources" "$prefix/lib/tessellarium/"
  ln -s ../lib/tessellarium/tessellarium "$prefix/bin/tessellarium"
}
install_version 0.1.2 "$work/new"
install_version 0.1.1 "$work/installed"

tar -czf "$work/tessellarium-0.1.2.tar.gz" -C "$work/new/lib/tessellarium" .
minisign -S -s "$work/release.key" -m "$work/tessellarium-0.1.2.tar.gz" -t "tessellarium 0.1.2 linux-x86_64" >/dev/null
cat >"$work/latest.json" <<JSON
{"version": "0.1.2", "notes": "端到端测试的更新。", "pub_date": "2026-12-01T00:00:00Z",
 "platforms": {"linux-x86_64": {"url": "https://127.0.0.1:$port/tessellarium-0.1.2.tar.gz",
   "signature": "$(base64 -w0 "$work/tessellarium-0.1.2.tar.gz.minisig")"}}}
JSON

# The feed: the manifest (readable by the page's origin) and the package;
# every request is logged with its user agent.
cat >"$work/feed.py" <<'PY'
import http.server, ssl, sys
port, work = int(sys.argv[1]), sys.argv[2]
files = {"/desktop-releases/latest.json": ("application/json", f"{work}/latest.json"),
         "/tessellarium-0.1.2.tar.gz": ("application/gzip", f"{work}/tessellarium-0.1.2.tar.gz")}
class Feed(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        path = self.path.split("?")[0]
        with open(f"{work}/requests.log", "a") as log:
            log.write(f"{path} {self.headers.get('User-Agent', '')}\n")
        if path not in files:
            self.send_response(404); self.end_headers(); return
        kind, name = files[path]
        body = open(name, "rb").read()
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Access-Control-Allow-Origin", "*")
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Feed)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(f"{work}/host-cert.pem", f"{work}/host-key.pem")
server.socket = context.wrap_socket(server.socket, server_side=True)
server.serve_forever()
PY
python3 "$work/feed.py" "$port" "$work" &
server_pid=$!

cat >"$work/inside.sh" <<'INSIDE'
set -u
work=$1 shots=$2
program="$work/installed/bin/tessellarium"
# The web view checks certificates against the system's roots file: in a
# mount namespace of its own, that file also holds this run's certificate.
unshare -rm sh -c 'mount --bind "$1" /etc/ssl/certs/ca-certificates.crt && exec "$2"' sh "$work/roots.pem" "$program" \
  >"$work/window.out" 2>"$work/window.err" &
waited() { for _ in $(seq 1 "$2"); do grep -q "$1" "$work/requests.log" 2>/dev/null && return 0; sleep 0.5; done; return 1; }
shoot() {
  ffmpeg -loglevel error -y -f x11grab -video_size 1280x860 -i "$DISPLAY+$x,$y" -frames:v 1 "$1"
}
waited "latest.json Tessellarium/0.1.1" 120 || exit 0
window=$(xwininfo -root -tree | awk '/"Tessellarium": \(/ { print $1; exit }')
x=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ { print $NF }')
y=$(xwininfo -id "$window" | awk '/Absolute upper-left Y/ { print $NF }')
# The dialog's primary button is the only area of the accent colour; the
# dialog shows once the updater's check has answered.
find_button() {
  ffmpeg -loglevel error -y -i "$1" -f rawvideo -pix_fmt rgb24 "$work/shot.rgb"
  python3 - "$work/shot.rgb" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
points = [(i // 3 % 1280, i // 3 // 1280) for i in range(0, len(data), 3) if data[i:i + 3] == bytes((37, 99, 235))]
print(sum(p[0] for p in points) // len(points), sum(p[1] for p in points) // len(points)) if points else print(-1, -1)
PY
}
# A click that lands while the dialog is still coming in can be lost on a
# busy machine, so the button is clicked again until the package is asked for.
click_install() {
  local bx=-1 by
  for _ in $(seq 1 60); do
    # Pointer motion over the window wakes a web view that has stopped painting.
    xdotool mousemove $((x + 640)) $((y + 760))
    shoot "$shots/update-e2e-offered.png"
    read -r bx by < <(find_button "$shots/update-e2e-offered.png")
    [[ $bx -ge 0 ]] && break
    sleep 1
  done
  [[ $bx -ge 0 ]] || return 1
  xdotool mousemove $((x + bx)) $((y + by)) click 1
}
for _ in 1 2 3 4 5; do
  click_install || exit 0
  waited "tessellarium-0.1.2.tar.gz" 30 && break
done
waited "latest.json Tessellarium/0.1.2" 120 || exit 0
sleep 3
window=$(xwininfo -root -tree | awk '/"Tessellarium": \(/ { print $1; exit }')
x=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ { print $NF }')
y=$(xwininfo -id "$window" | awk '/Absolute upper-left Y/ { print $NF }')
shoot "$shots/update-e2e-restarted.png"
exit 0
INSIDE
XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" "$(dirname "$0")/../support/xvfb_run.sh" \
  bash "$work/inside.sh" "$work" "$shots"

grep -q "latest.json Tessellarium/0.1.1" "$work/requests.log" \
  || fail "0.1.1 never checked the feed; requests: $(cat "$work/requests.log" 2>/dev/null); stderr: $(cat "$work/window.err")"
grep -q "tessellarium-0.1.2.tar.gz" "$work/requests.log" \
  || fail "the package was never downloaded; requests: $(cat "$work/requests.log"); stderr: $(cat "$work/window.err")"
grep -q "latest.json Tessellarium/0.1.2" "$work/requests.log" \
  || fail "the restarted program did not report 0.1.2; requests: $(cat "$work/requests.log"); stderr: $(cat "$work/window.err")"
cmp -s "$work/installed/lib/tessellarium/tessellarium" "$work/new/lib/tessellarium/tessellarium" \
  || fail "the installed program is not 0.1.2"
leftovers=$(find "$work/installed/lib" -maxdepth 1 -name '.tessellarium.update-*')
[[ -z "$leftovers" ]] || fail "the replaced folder was not removed at start: $leftovers"
echo "ok - 0.1.1 installed 0.1.2 and restarted into it"
