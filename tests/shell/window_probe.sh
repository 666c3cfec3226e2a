#!/usr/bin/env bash
# Runs page modules in the desktop shell under Xvfb (tests/shell/window_probe)
# and checks what only the real web view can show: the publish run's POST
# leaves the window for the local publishing service at its shipped address
# (the page's policy allows it, and a page on the app's own scheme may reach
# loopback http), while other loopback addresses stay blocked; the styled
# copy reaches the X clipboard as text/html and text/plain; and the custom
# theme editor's colour input takes a colour from GTK's colour chooser.
#   window_probe.sh PATH/TO/tess-window-probe
set -euo pipefail
program=$1
work=$(mktemp -d)
data="$work/data/app.tessellarium.desktop"
fail() { echo "FAIL: $*" >&2; exit 1; }
mkdir -p "$data/uploads"

# The publishing service at its shipped address, and one more loopback port
# the page's policy does not list. Another run may hold port 8000 for a while.
cat >"$work/service.py" <<'PY'
import http.server, json, sys, threading

log = open(sys.argv[1], "a")

class Service(http.server.BaseHTTPRequestHandler):
    def cors(self):
        self.send_header("Access-Control-Allow-Origin", self.headers.get("Origin", "*"))
        self.send_header("Access-Control-Allow-Methods", "POST")
        self.send_header("Access-Control-Allow-Headers", "content-type")

    def do_OPTIONS(self):
        self.send_response(204)
        self.cors()
        self.end_headers()

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", 0))).decode()
        entry = {"port": self.server.server_port, "path": self.path, "origin": self.headers.get("Origin"),
                 "type": self.headers.get("Content-Type"), "body": json.loads(body)}
        log.write(json.dumps(entry) + "\n")
        log.flush()
        answer = json.dumps({"status": "success", "data": {"message": "success"}}).encode()
        self.send_response(200)
        self.cors()
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(answer)))
        self.end_headers()
        self.wfile.write(answer)

    def log_message(self, *args):
        pass

servers = [http.server.ThreadingHTTPServer(("127.0.0.1", port), Service) for port in (8000, 0)]
print(servers[1].server_port, flush=True)
for server in servers:
    threading.Thread(target=server.serve_forever, daemon=True).start()
threading.Event().wait()
PY
service_pid=""
end_service() { [[ -z "$service_pid" ]] || { kill "$service_pid" 2>/dev/null; wait "$service_pid" 2>/dev/null || true; }; }
trap 'end_service; [[ -n "${KEEP_PROBE:-}" ]] || rm -rf "$work"' EXIT
for _ in $(seq 1 120); do
  python3 -u "$work/service.py" "$work/published.jsonl" >"$data/uploads/other-port.txt" 2>"$work/service.err" &
  service_pid=$!
  # Python may take seconds to start on a loaded machine: the service is
  # waited for until it names its port or ends.
  while [[ ! -s "$data/uploads/other-port.txt" ]] && kill -0 "$service_pid" 2>/dev/null; do
    sleep 0.1
  done
  [[ -s "$data/uploads/other-port.txt" ]] && break
  grep -q "Address already in use" "$work/service.err" || fail "publishing service: $(cat "$work/service.err")"
  service_pid=""
  sleep 1
done
[[ -n "$service_pid" ]] || fail "port 8000 stayed in use"

cat >"$work/inside.sh" <<'INSIDE'
set -u
program=$1 data=$2 work=$3
waited() {
  for _ in $(seq 1 $(($2 * 4))); do
    [[ -s "$data/smoke-$1.json" ]] && return 0
    sleep 0.25
  done
  return 1
}
# Untranslated GTK texts, so that the colour chooser is found by its title.
LC_ALL=C.UTF-8 "$program" 2>"$work/shell.err" &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null' EXIT
waited copy-button 60 || exit 0
window=$(xwininfo -root -tree | awk '/"Tessellarium": \(/ { print $1; exit }')
x=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ { print $NF }')
y=$(xwininfo -id "$window" | awk '/Absolute upper-left Y/ { print $NF }')
click() { xdotool mousemove $((x + $1)) $((y + $2)) click 1; }

# The copy button, clicked as a user would: the clipboard then belongs to the
# window, and xclip reads what it offers while the window runs.
click $(jq -r '"\(.results.x) \(.results.y)"' "$data/smoke-copy-button.json")
waited copied 20 || exit 0
xclip -selection clipboard -o -t TARGETS >"$work/targets.txt" 2>&1
xclip -selection clipboard -o -t text/html >"$work/copied.html" 2>&1
xclip -selection clipboard -o -t 'text/plain;charset=utf-8' >"$work/copied.txt" 2>&1

# The colour input opens GTK's colour chooser.
waited colour-input 20 || exit 0
click $(jq -r '"\(.results.x) \(.results.y)"' "$data/smoke-colour-input.json")
chooser=""
for _ in $(seq 1 40); do
  chooser=$(xdotool search --onlyvisible --name '^Select Colou?r$' 2>/dev/null | head -n 1 || true)
  [[ -n "$chooser" ]] && break
  sleep 0.25
done
[[ -n "$chooser" ]] || { xwininfo -root -tree >"$work/windows.txt"; exit 0; }
echo "$chooser" >"$work/chooser.txt"
sleep 0.5
ffmpeg -loglevel error -y -f x11grab -video_size 1280x860 -i "$DISPLAY+$x,$y" -frames:v 1 "$work/chooser.png"
# Without a window manager the chooser never gets the keyboard, so the mouse
# double-clicks the first swatch of its palette, which takes that colour.
cx=$(xwininfo -id "$chooser" | awk '/Absolute upper-left X/ { print $NF }')
cy=$(xwininfo -id "$chooser" | awk '/Absolute upper-left Y/ { print $NF }')
xdotool mousemove $((cx + 35)) $((cy + 26)) click --repeat 2 --delay 80 1
waited colour 20
exit 0
INSIDE
XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" "$(dirname "$0")/../support/xvfb_run.sh" bash "$work/inside.sh" "$program" "$data" "$work"

[[ -s "$data/smoke-failed.json" ]] && fail "the probe page failed: $(cat "$data/smoke-failed.json")"
[[ -s "$data/smoke-publish.json" ]] || fail "no report from the probe page; stderr: $(cat "$work/shell.err")"
report() { jq -c "$2" "$data/smoke-$1.json"; }
expect() {
  local got
  got=$(report "$1" "$2")
  [[ "$got" == "$3" ]] || fail "$1 $2: got $got, want $3"
}

# The publish POST left the window from the app's own origin and reached the
# service as the page sent it; the other loopback addresses were blocked
# before any request.
expect publish '.results.origin' '"tessellarium://localhost"'
expect publish '.results.publish' '"已成功推送到自动化流！"'
expect publish '.results.otherPort | startswith("rejected: ")' true
expect publish '.results.localhostName | startswith("rejected: ")' true
[[ $(wc -l <"$work/published.jsonl") -eq 1 ]] || fail "the service saw: $(cat "$work/published.jsonl")"
received=$(jq -c '{port, path, origin, type}' "$work/published.jsonl")
[[ $received == '{"port":8000,"path":"/api/publish","origin":"tessellarium://localhost","type":"application/json"}' ]] \
  || fail "the service saw: $received"
command=$(jq -r '.body.curl_command' "$work/published.jsonl")
# Read as the service's shell reads it, with curl standing in as a function
# that prints its address and its data.
data_raw=$(bash -c 'curl() { [[ "$*" == "-X POST https://hooks.example/run --data-raw "* ]] && printf %s "$5"; }; '"$command")
[[ -n "$data_raw" ]] || fail "the filled command: $command"
[[ $(jq -c '.publishData' <<<"$data_raw") == '{"platform":"wechat","contentType":"article","content":"{\"articleContent\":\"it'"'"'s live\"}"}' ]] \
  || fail "the filled command: $command"
grep -qF "'\''" <<<"$command" || fail "the apostrophe is not closed and reopened: $command"

# The styled copy: both types on the X clipboard, the HTML inline-styled.
[[ -s "$data/smoke-copied.json" ]] || fail "the copy button was not pressed; stderr: $(cat "$work/shell.err")"
expect copied '.results.label' '"已复制"'
grep -qx 'text/html' "$work/targets.txt" || fail "clipboard targets: $(cat "$work/targets.txt")"
grep -qx 'text/plain;charset=utf-8' "$work/targets.txt" || fail "clipboard targets: $(cat "$work/targets.txt")"
grep -q '<article class="ts-article-content' "$work/copied.html" || fail "clipboard html: $(head -c 400 "$work/copied.html")"
grep -qE '<h2 style="[^"]*color:' "$work/copied.html" || fail "the heading carries no inline style: $(head -c 400 "$work/copied.html")"
grep -q '窗口里的复制' "$work/copied.txt" || fail "clipboard text: $(cat "$work/copied.txt")"
if grep -q '<h2' "$work/copied.txt"; then fail "the plain text holds markup"; fi

# The colour picker: GTK's chooser answered the input, and the editor took it.
# The window with the chooser open, kept beside the test for a look.
[[ -s "$work/chooser.png" ]] && cp "$work/chooser.png" window-probe-chooser.png
[[ -s "$work/chooser.txt" ]] || fail "no colour chooser opened; windows: $(cat "$work/windows.txt" 2>/dev/null)"
[[ -s "$data/smoke-colour.json" ]] || fail "the chosen colour did not reach the page: $(cat "$data/smoke-colour-input.json")"
expect colour '.results.value | test("^#[0-9a-f]{6}$")' true
expect colour '.results.value != .results.before' true
expect colour '.results.field == .results.value' true
expect colour '.results.events | index("change") != null' true
echo "window probe passed"
