#!/usr/bin/env bash
# Text typed just before the user closes the window is in the store after the
# program has ended: the window asks the page to save what waits for the
# user's pause, and closes once the store has it.
#   close_save_smoke.sh PATH/TO/tessellarium PATH/TO/tess-invoke
set -euo pipefail
program=$1
invoke=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data="$work/data/app.tessellarium.desktop"
fail() { echo "FAIL: $*" >&2; exit 1; }
support="$(cd "$(dirname "$0")/../support" && pwd)"

cat >"$work/inside.sh" <<'INSIDE'
set -u
program=$1 data=$2 work=$3 support=$4
"$program" 2>"$work/window.err" &
pid=$!
for _ in $(seq 1 120); do
  [[ -s "$data/device-id.txt" ]] && break
  sleep 0.25
done
window=$(xwininfo -root -tree | awk '/"Tessellarium": \(/ { print $1; exit }')
[[ -n "$window" ]] || { kill "$pid"; exit 0; }
sleep 2 # let the frame paint; the composer has the focus at step 1
xdotool windowfocus --sync "$window"
xdotool type --delay 20 'typed just before closing'
python3 "$support/close_window.py" "$window"
# The window closes by itself once the page has saved.
for _ in $(seq 1 40); do
  kill -0 "$pid" 2>/dev/null || { echo closed >"$work/closed"; break; }
  sleep 0.25
done
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
INSIDE
XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" "$support/xvfb_run.sh" bash "$work/inside.sh" "$program" "$data" "$work" "$support"

[[ -f "$work/closed" ]] || fail "the window did not close within ten seconds; stderr: $(cat "$work/window.err")"
saved=$("$invoke" --data-dir "$data" db_list_history '{"request":{}}' | jq -r '.[0].snapshot.inputContent // empty')
[[ $saved == 'typed just before closing' ]] || fail "the store holds '$saved'"
echo "close save smoke test passed"
