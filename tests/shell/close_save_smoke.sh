#!/usr/bin/env bash
# Text typed into a page card just before the user closes the window is in
# the store after the program has ended: the window asks the page to save what waits for the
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

# An image post left open at step 2 by an earlier run: the window opens it
# with its page cards, whose text is saved after the user's pause.
"$invoke" --data-dir "$data" db_upsert_history '{"record":{"id":"close-outline","recordType":"image","title":"秋日穿搭",
  "snapshot":{"contentType":"image","currentStep":2,"inputContent":"秋日穿搭","outlineData":{"type":"image",
  "outline_status":"completed","style":"warm","pages":[{"index":0,"type":"cover","title":"封面","content":"标题：封面"},
  {"index":1,"type":"content","title":"第二页","content":"标题：第二页"}]}}}}' >/dev/null
"$invoke" --data-dir "$data" db_set_active_history_id '{"request":{"id":"close-outline"}}' >/dev/null

cat >"$work/inside.sh" <<'INSIDE'
set -u
program=$1 invoke=$2 data=$3 work=$4 support=$5
second_page() {
  "$invoke" --data-dir "$data" db_list_history '{"request":{}}' | jq -r '.[0].snapshot.outlineData.pages[1].content // empty'
}
"$program" 2>"$work/window.err" &
pid=$!
for _ in $(seq 1 120); do
  [[ -s "$data/device-id.txt" ]] && break
  sleep 0.25
done
window=$(xwininfo -root -tree | awk '/"Tessellarium": \(/ { print $1; exit }')
[[ -n "$window" ]] || { kill "$pid"; exit 0; }
xdotool windowfocus --sync "$window"
# The second page's card in the 1280 × 860 window. A word typed into it
# until the store holds it shows that the page stands.
for _ in $(seq 1 30); do
  xdotool mousemove --window "$window" 767 450 click 1
  xdotool key ctrl+a
  xdotool type --delay 20 'ready'
  for _ in $(seq 1 12); do
    [[ $(second_page) == ready ]] && break 2
    sleep 0.25
  done
done
xdotool key ctrl+a
xdotool type --delay 20 'typedjustbeforeclosing'
# The window passes keys to the page one by one, and a close goes ahead of
# those still queued; a copy of the card reads back once all have arrived,
# well within the pause after which the page would save by itself.
for _ in $(seq 1 20); do
  xdotool key ctrl+a ctrl+c
  [[ $(xclip -o -selection clipboard 2>/dev/null) == typedjustbeforeclosing ]] && break
  sleep 0.1
done
python3 "$support/close_window.py" "$window"
# The window closes by itself once the page has saved.
for _ in $(seq 1 40); do
  kill -0 "$pid" 2>/dev/null || { echo closed >"$work/closed"; break; }
  sleep 0.25
done
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
second_page >"$work/saved"
exit 0
INSIDE
XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" "$support/xvfb_run.sh" bash "$work/inside.sh" "$program" "$invoke" "$data" "$work" "$support"

[[ -f "$work/closed" ]] || fail "the window did not close within ten seconds; stderr: $(cat "$work/window.err")"
saved=$(cat "$work/saved")
[[ $saved == 'typedjustbeforeclosing' ]] || fail "the store holds '$saved'"
echo "close save smoke test passed"
