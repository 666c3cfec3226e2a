#!/usr/bin/env bash
# Runs the desktop shell around the smoke page under Xvfb and checks, from
# inside the real web view: the bridge, the shell operations' permissions,
# asset loading and refusals, blob downloads into the download folder, the
# app scheme's not-found answers, video playback through the media route (a
# clip, and a preview merged by the ffmpeg of the resource folder beside the
# program), the bridge's absence from frames and from the page's own world,
# link interception and the navigation lock.
#   page_smoke.sh PATH/TO/tess-smoke-shell
set -euo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data="$work/data/app.tessellarium.desktop"
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$data/uploads" "$data/video-tools"
ffmpeg -loglevel error -f lavfi -i color=red:size=6x4 -frames:v 1 "$data/uploads/pixel.png"
ffmpeg -loglevel error -f lavfi -i testsrc=size=160x120:rate=10 -t 1 -c:v libx264 -pix_fmt yuv420p \
  -movflags +faststart "$data/video-tools/clip.mp4"
cp "$data/video-tools/clip.mp4" "$data/video-tools/clip-2.mp4"
echo "outside the cache roots" >"$work/outside.txt"
ln -s "$work/outside.txt" "$data/uploads/escape.txt"

# A web server on loopback for the page's frame, its port left where the
# page can read it.
mkdir -p "$work/web"
echo "<p>framed</p>" >"$work/web/framed.html"
echo "<p>window</p>" >"$work/web/window.html"
python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$work/web" >"$work/web.out" 2>"$work/web.log" &
web_pid=$!
trap 'kill "$web_pid" 2>/dev/null; wait "$web_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 1 40); do
  grep -q "port" "$work/web.out" 2>/dev/null && break
  sleep 0.25
done
sed -n 's/.* port \([0-9]*\) .*/\1/p' "$work/web.out" >"$data/uploads/web-port.txt"
# A port nobody listens on: the connection is refused.
python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])' >"$data/uploads/closed-port.txt"

cat >"$work/inside.sh" <<'INSIDE'
program=$1 data=$2 work=$3
"$program" 2>"$work/shell.err" &
pid=$!
for _ in $(seq 1 160); do
  [[ -s "$data/smoke-stayed.json" ]] && break
  sleep 0.25
done
# The page ends the process itself through the shell's exit operation.
for _ in $(seq 1 40); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.25
done
if kill -0 "$pid" 2>/dev/null; then
  kill "$pid"
  echo "still running" >"$work/exit-status"
else
  wait "$pid"
  echo "$?" >"$work/exit-status"
fi
exit 0
INSIDE
mkdir -p "$work/config"
echo "XDG_DOWNLOAD_DIR=\"$work/downloads\"" >"$work/config/user-dirs.dirs"
XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" "$(dirname "$0")/../support/xvfb_run.sh" bash "$work/inside.sh" "$program" "$data" "$work"

[[ -s "$data/smoke-checks.json" ]] || fail "no report from the page; stderr: $(cat "$work/shell.err")"
report=$(cat "$data/smoke-checks.json")
echo "$report"
expect() {
  local what=$1 want=$2
  local got
  got=$(jq -c "$what" <<<"$report")
  [[ "$got" == "$want" ]] || fail "$what: got $got, want $want"
}
expect '.results.deviceId | test("^ts-desktop-[0-9a-f]{16}$")' true
expect '.results.version' '"0.1.1"'
expect '.results.setTitle' '"rejected: plugin:window|set_title not allowed"'
expect '.results.unknown' '"rejected: Command no_such_command not found"'
expect '.results.image' '"loaded 6x4"'
expect '.results.inScope' 200
expect '.results.outside' 403
expect '.results.dotdot' 403
expect '.results.symlink' 403
expect '.results.appView' '"200 text/html"'
expect '.results.appMissing' '"404  0"'
expect '.results.appPost' '"404  0"'
expect '.results.video | test("^readyState=[234] via http:$")' true
expect '.results.merged' '"advanced"'
[[ "$(cat "$work/downloads/小红书文案.md")" == $'标题：无标题\n\n正文' ]] || fail "the first download holds: $(cat "$work/downloads/小红书文案.md")"
[[ "$(cat "$work/downloads/小红书文案 (1).md")" == second ]] || fail "the second download did not get its own file"
expect '.results.frameHasApi' false
expect '.results.frameHasHandler' false
expect '.results.pageHasHandler' false
expect '.opened' '["https://example.com/blank","https://example.com/noopener","https://example.com/ctrl","https://example.com/shift","mailto:someone@example.com"]'
[[ -s "$data/smoke-stayed.json" ]] || fail "the page navigated away"
stayed=$(jq -r '.results.href' "$data/smoke-stayed.json")
[[ "$stayed" == tessellarium://localhost/* ]] || fail "the page is at $stayed"
jq -e '.opened | index("http://127.0.0.1:9/elsewhere") | not' "$data/smoke-stayed.json" >/dev/null \
  || fail "a scripted navigation reached the system browser"
grep -q '"GET /framed.html HTTP' "$work/web.log" || fail "the frame did not load the web page: $(cat "$work/web.log")"
[[ "$(cat "$work/exit-status")" == 0 ]] || fail "the page's process exit: $(cat "$work/exit-status")"
echo "page smoke test passed"
