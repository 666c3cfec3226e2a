#!/usr/bin/env bash
# Starts the real program under Xvfb on an article at step 3, clicks the
# preview's copy control and reads the X clipboard: the styled copy must be
# there as text/html with every element's look inline, and as plain text.
#   article_copy_smoke.sh PATH/TO/tessellarium PATH/TO/tess-invoke \
#     PATH/TO/tessellarium-automation PATH/TO/python3
set -euo pipefail
program=$1
invoke=$2
automation=$3
python=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data="$work/data/app.tessellarium.desktop"
mkdir -p "$data"
fail() { echo "FAIL: $*" >&2; exit 1; }
record() { "$invoke" --data-dir "$data" db_list_history '{"request":{}}' | jq -c '.[] | select(.id == "copy-article")'; }

# The program runs behind a closed loopback proxy: nothing it asks for
# leaves the machine, not even a name lookup. The second start writes no
# copy, so it asks the gateway for nothing.
cat >"$work/inside.sh" <<'INSIDE'
set -u
program=$1 invoke=$2 data=$3 work=$4
https_proxy=http://127.0.0.1:9 http_proxy=http://127.0.0.1:9 no_proxy= "$program" 2>>"$work/window.err" &
pid=$!
for _ in $(seq 1 120); do
  window=$(xwininfo -root -tree | awk '/"Tessellarium": \(/ { print $1; exit }')
  [[ -n $window ]] && break
  sleep 0.25
done
# The copy control at the right end of the preview's header in the 1280
# by 860 window, clicked until the clipboard holds the copy: the page may
# still be opening the creation. The clipboard is served by its owner,
# the running program.
for _ in $(seq 1 60); do
  xdotool mousemove --window "$window" 1201 145 click 1
  sleep 0.5
  timeout 5 xclip -selection clipboard -t TARGETS -o >"$work/targets.txt" 2>/dev/null && grep -qx text/html "$work/targets.txt" && break
done
timeout 5 xclip -selection clipboard -t text/html -o >"$work/copy.html"
timeout 5 xclip -selection clipboard -t "text/plain;charset=utf-8" -o >"$work/copy.txt"
# The screenshot, kept beside the test for a look, without the tooltip.
xdotool mousemove --window "$window" 640 820
sleep 1
xwininfo -id "$window" >"$work/xwininfo.txt"
x=$(awk '/Absolute upper-left X/ { print $NF }' "$work/xwininfo.txt")
y=$(awk '/Absolute upper-left Y/ { print $NF }' "$work/xwininfo.txt")
ffmpeg -loglevel error -y -f x11grab -video_size 1280x860 -i "$DISPLAY+$x,$y" -frames:v 1 "$work/window.png"
kill "$pid"
wait "$pid" 2>/dev/null
exit 0
INSIDE

# First start: the test program, with the credential saved and a loopback
# gateway answering, saves the results of the article with the signature of
# its outline. The saved text is then replaced, so that the second start (the
# program as it ships) reuses the results and shows that text without
# writing new copy.
snapshot='{"contentType":"article","currentStep":3,"outlineData":{"type":"article","thumbnail_card":{"index":0,"content":"封面"}}}'
"$invoke" --data-dir "$data" db_upsert_history \
  "{\"record\":{\"id\":\"copy-article\",\"recordType\":\"article\",\"title\":\"copy\",\"snapshot\":$snapshot}}" >/dev/null
"$invoke" --data-dir "$data" db_set_active_history_id '{"request":{"id":"copy-article"}}' >/dev/null
support="$(dirname "$0")/../support"
TESS_AUTOMATION_PROGRAM=$automation TESS_WEBDRIVER_OUT="$work/first-start" \
  https_proxy=http://127.0.0.1:9 http_proxy=http://127.0.0.1:9 no_proxy=127.0.0.1,localhost \
  "$support/xvfb_run.sh" "$python" "$(dirname "$0")/article_copy_first_start.py" "$work" copy-article \
  >"$work/first-start.log" 2>&1 || fail "the first start: $(tail -n 30 "$work/first-start.log")"
signature=$(record | jq -r '.snapshot.finalContent.outlineSignature // empty')
[[ -n $signature ]] || fail "the first start saved no results: $(record)"
article='## 小标题\n\n正文第一段。'
patched=$(record | jq -c --arg text "$(printf "$article")" \
  '{record: (. | .snapshot.finalContent += {articleTitle: "复制测试", articleContent: $text, articleEditorContent: $text})}')
"$invoke" --data-dir "$data" db_upsert_history "$patched" >/dev/null
XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" "$support/xvfb_run.sh" \
  bash "$work/inside.sh" "$program" "$invoke" "$data" "$work"

cp "$work/window.png" article-copy-smoke.png
grep -qx "text/html" "$work/targets.txt" || fail "no text/html on the clipboard: $(cat "$work/targets.txt")"
grep -q '^<article class="ts-article-content ts-theme-default" style="' "$work/copy.html" \
  || fail "the copy is not the themed container: $(head -c 300 "$work/copy.html")"
h2=$(grep -o '<h2 style="[^"]*"' "$work/copy.html" || true)
# WebKit writes the style attribute again in its own shorthands; the colours
# of the default theme's heading (light blue ground, blue bar) stay.
[[ $h2 == *"rgb(239, 246, 255)"* && $h2 == *"rgb(37, 99, 235)"* ]] || fail "the heading lost its look: ${h2:-no h2 in $(head -c 600 "$work/copy.html")}"
grep -q "正文第一段。" "$work/copy.html" || fail "the paragraph is missing from the HTML"
grep -q "小标题" "$work/copy.txt" && grep -q "正文第一段。" "$work/copy.txt" || fail "plain text: $(cat "$work/copy.txt")"
echo "article copy smoke test passed"
