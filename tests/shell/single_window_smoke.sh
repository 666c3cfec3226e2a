#!/usr/bin/env bash
# One program runs per data folder: a second start on the same folder brings
# the running window above the window that covered it, gives it the focus
# and ends; a start on another data folder runs a window of its own. The
# program ends at start the task rows its last run left running, and a second
# start leaves the running program's rows alone.
#   single_window_smoke.sh PATH/TO/tessellarium
set -euo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cat >"$work/inside.sh" <<'INSIDE'
set -u
program=$1 work=$2
data="$work/data/app.tessellarium.desktop"
tessellarium_windows() { xwininfo -root -tree | awk '/"Tessellarium": \(/ { print $1 }'; }
# The root's children from the top of the stack down.
stacking() { xwininfo -root -children | awk '/^ +0x/ { print $1 }'; }

tasks() { sqlite3 -cmd '.timeout 5000' "$data/tessellarium.sqlite3" "$@"; }
add_running_task() {
  tasks "INSERT INTO generation_tasks (id, record_type, stage, status, started_at, created_at, updated_at)
    VALUES ('$1', 'content_video', 'outline', 'running', '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z')"
}
mkdir -p -m 700 "$data"
tasks "CREATE TABLE generation_tasks (id TEXT PRIMARY KEY, history_id TEXT, record_type TEXT NOT NULL,
  stage TEXT NOT NULL, status TEXT NOT NULL, title TEXT, error TEXT, metadata_json TEXT NOT NULL DEFAULT '{}',
  started_at TEXT NOT NULL, finished_at TEXT, created_at TEXT NOT NULL, updated_at TEXT NOT NULL)"
add_running_task last-run

XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" "$program" 2>"$work/first.err" &
first=$!
for _ in $(seq 1 120); do
  [[ -s "$data/device-id.txt" ]] && break
  sleep 0.25
done
add_running_task this-run
window=$(tessellarium_windows | head -n1)
[[ -n "$window" ]] || { echo "no window" >"$work/result"; kill "$first"; exit 0; }

# Another program's window covers it and takes the focus.
xmessage -geometry 1400x1000+0+0 cover &
cover=$!
for _ in $(seq 1 40); do
  cover_window=$(xwininfo -root -tree | awk '/"xmessage": \(/ { print $1; exit }')
  [[ -n "$cover_window" ]] && break
  sleep 0.25
done
xdotool windowfocus --sync "$cover_window"
printf '0x%x\n' "$cover_window" >"$work/cover"
stacking >"$work/stack-before.txt"

# The second start on the same folder ends on its own.
XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" timeout 30 "$program" 2>"$work/second.err"
echo "$?" >"$work/second-status"
# The first window comes forward once the second start has handed over.
for _ in $(seq 1 40); do
  [[ $(printf '0x%x' "$(xdotool getwindowfocus)") == "$(printf '0x%x' "$window")" ]] && break
  sleep 0.25
done
stacking >"$work/stack-after.txt"
printf '0x%x\n' "$(xdotool getwindowfocus)" >"$work/focus"
printf '0x%x\n' "$window" >"$work/window"
kill -0 "$first" 2>/dev/null && echo running >"$work/first-running"
tasks "SELECT id || ' ' || status || ' ' || coalesce(error, '-') FROM generation_tasks ORDER BY id" >"$work/tasks.txt"
tessellarium_windows | wc -l >"$work/windows-same-folder"

# A start on another data folder is a program of its own.
XDG_DATA_HOME="$work/other" XDG_CACHE_HOME="$work/other-cache" "$program" 2>"$work/other.err" &
other=$!
for _ in $(seq 1 120); do
  [[ -s "$work/other/app.tessellarium.desktop/device-id.txt" ]] && break
  sleep 0.25
done
tessellarium_windows | wc -l >"$work/windows-two-folders"
kill "$first" "$other" "$cover" 2>/dev/null
wait "$first" "$other" "$cover" 2>/dev/null
echo done >"$work/result"
exit 0
INSIDE
"$(dirname "$0")/../support/xvfb_run.sh" bash "$work/inside.sh" "$program" "$work"

[[ $(cat "$work/result") == done ]] || fail "the first window did not open; stderr: $(cat "$work/first.err")"
[[ $(cat "$work/second-status") == 0 ]] || fail "second start: status $(cat "$work/second-status"); stderr: $(cat "$work/second.err")"
grep -q "its window is brought to the front" "$work/second.err" || fail "second start: $(cat "$work/second.err")"
[[ -f "$work/first-running" ]] || fail "the first program ended; stderr: $(cat "$work/first.err")"
[[ $(cat "$work/tasks.txt") == $'last-run failed 应用已退出，任务已中断\nthis-run running -' ]] ||
  fail "task rows after the two starts: $(cat "$work/tasks.txt")"
[[ $(cat "$work/windows-same-folder") == 1 ]] || fail "$(cat "$work/windows-same-folder") windows on one data folder"
window=$(cat "$work/window")
cover=$(cat "$work/cover")
# The window was below the cover, and is above it after the second start.
position() { grep -n -x "$2" "$1" | cut -d: -f1; }
(($(position "$work/stack-before.txt" "$window") > $(position "$work/stack-before.txt" "$cover"))) ||
  fail "the cover was not above the window: $(cat "$work/stack-before.txt")"
(($(position "$work/stack-after.txt" "$window") < $(position "$work/stack-after.txt" "$cover"))) ||
  fail "the window is still below the cover: $(cat "$work/stack-after.txt")"
[[ $(cat "$work/focus") == "$window" ]] || fail "the focus is on $(cat "$work/focus"), not the window $window"
[[ $(cat "$work/windows-two-folders") == 2 ]] || fail "another data folder: $(cat "$work/windows-two-folders") windows; stderr: $(cat "$work/other.err")"
echo "single window smoke test passed"
