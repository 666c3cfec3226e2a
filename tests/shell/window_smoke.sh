#!/usr/bin/env bash
# Starts the real program under Xvfb with a temporary data directory and
# checks the window, the bridge, the composer and the start-up failure paths.
#   window_smoke.sh PATH/TO/tessellarium PATH/TO/tess-invoke
set -euo pipefail
program=$1
invoke=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data="$work/data/app.tessellarium.desktop"
legacy="$work/data/com.tessellarium.desktop"
fail() { echo "FAIL: $*" >&2; exit 1; }

# Without a display the shell cannot run: status 101 and one report.
set +e
env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME="$work/data" "$program" 2>"$work/no-display.err"
status=$?
set -e
[[ $status -eq 101 ]] || fail "no display: exit status $status"
grep -q "error while running Tessellarium desktop: " "$work/no-display.err" || fail "no display: $(cat "$work/no-display.err")"

# A migration that fails leaves one line on standard error, and the window
# still answers the page.
mkdir -p "$legacy/uploads/sub" "$data/uploads"
echo "blocks the folder" >"$data/uploads/sub"
# Directories an older run left open to others become owner-only: the data
# directory and the web view's own storage.
web_data="$work/data/tessellarium"
web_cache="$work/cache/tessellarium"
mkdir -p "$web_data" "$web_cache"
chmod 755 "$data" "$web_data" "$web_cache"

# A poster creation left active by an earlier run: the page opens it at step
# 1. Its submit opens the poster chat, whose first message goes to the
# compiled-in gateway: the program runs behind a closed loopback proxy, so
# not even a name lookup leaves the machine.
"$invoke" --data-dir "$data" db_upsert_history \
  '{"record":{"id":"smoke-poster","recordType":"poster","title":"smoke","snapshot":{"contentType":"poster","currentStep":1}}}' >/dev/null
"$invoke" --data-dir "$data" db_set_active_history_id '{"request":{"id":"smoke-poster"}}' >/dev/null

cat >"$work/inside.sh" <<'INSIDE'
set -u
program=$1 data=$2 work=$3 invoke=$4
https_proxy=http://127.0.0.1:9 http_proxy=http://127.0.0.1:9 no_proxy= "$program" 2>"$work/window.err" &
pid=$!
for _ in $(seq 1 120); do
  [[ -s "$data/device-id.txt" ]] && break
  sleep 0.25
done
window=$(xwininfo -root -tree | awk '/"Tessellarium": \(/ { print $1; exit }')
if [[ -n "$window" ]]; then
  xwininfo -id "$window" >"$work/xwininfo.txt"
  xprop -id "$window" WM_NORMAL_HINTS >"$work/hints.txt"
  # Without a window manager GTK hands the icon over as a pixmap hint.
  xprop -id "$window" WM_HINTS >"$work/icon.txt"
  x=$(awk '/Absolute upper-left X/ { print $NF }' "$work/xwininfo.txt")
  y=$(awk '/Absolute upper-left Y/ { print $NF }' "$work/xwininfo.txt")
  # The composer has the focus once step 1 of the active creation is open;
  # keys sent before the page stands are lost. So a prompt is typed over
  # whatever the composer holds until a copy of it reads back whole, and only
  # then submitted.
  for _ in $(seq 1 60); do
    xdotool windowfocus --sync "$window"
    xdotool key ctrl+a
    xdotool type --delay 20 'smoke poster idea'
    xdotool key ctrl+a ctrl+c
    [[ $(xclip -o -selection clipboard 2>/dev/null) == 'smoke poster idea' ]] && break
    sleep 0.5
  done
  xdotool key End Return
  submitted() {
    "$invoke" --data-dir "$data" db_list_history '{"request":{}}' \
      | jq -e '.[] | select(.id == "smoke-poster" and .snapshot.currentStep == 2)' >/dev/null
  }
  for _ in $(seq 1 240); do
    submitted && break
    sleep 0.25
  done
  ffmpeg -loglevel error -y -f x11grab -video_size 1280x860 -i "$DISPLAY+$x,$y" -frames:v 1 "$work/window.png"
fi
kill "$pid"
wait "$pid" 2>/dev/null
exit 0
INSIDE
XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" "$(dirname "$0")/../support/xvfb_run.sh" bash "$work/inside.sh" "$program" "$data" "$work" "$invoke"

[[ -s "$data/device-id.txt" ]] || fail "the page's get_device_id call did not reach the shell; stderr: $(cat "$work/window.err")"
grep -q "Width: 1280" "$work/xwininfo.txt" || fail "window width: $(cat "$work/xwininfo.txt")"
grep -q "Height: 860" "$work/xwininfo.txt" || fail "window height: $(cat "$work/xwininfo.txt")"
grep -q "minimum size: 960 by 680" "$work/hints.txt" || fail "minimum size: $(cat "$work/hints.txt")"
grep -q "bitmap id # to use for icon" "$work/icon.txt" || fail "window icon: $(cat "$work/icon.txt")"
# The page rendered: the screenshot (kept beside the test for a look) is not
# one flat colour.
[[ -s "$work/window.png" ]] || fail "no screenshot"
cp "$work/window.png" window-smoke.png
luma=$(ffmpeg -loglevel error -i "$work/window.png" -vf signalstats,metadata=print:file=- -f null - \
  | awk -F= '/YMIN=/ { low = $2 } /YMAX=/ { high = $2 } END { print high - low }')
[[ $luma -ge 100 ]] || fail "the window looks blank (luma range $luma)"
submitted=$("$invoke" --data-dir "$data" db_list_history '{"request":{}}' \
  | jq -c '.[] | select(.id == "smoke-poster") | .snapshot | {inputContent, currentStep}')
[[ $submitted == '{"inputContent":"smoke poster idea","currentStep":2}' ]] \
  || fail "the composer did not take the typing and the submit: $submitted"
migration_lines=$(grep -c "^Tessellarium legacy app data migration failed: io_error:File exists (os error 17)$" "$work/window.err" || true)
[[ $migration_lines -eq 1 ]] || fail "migration report: $(cat "$work/window.err")"
for dir in "$data" "$web_data" "$web_cache"; do
  [[ $(stat -c %a "$dir") == 700 ]] || fail "$dir has mode $(stat -c %a "$dir")"
done
[[ -d "$web_data/localstorage" ]] || fail "the web view keeps its storage elsewhere: $(ls "$web_data")"
echo "window smoke test passed"
