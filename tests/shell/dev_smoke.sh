#!/usr/bin/env bash
# Runs `make dev` once under Xvfb: it builds the development build into its
# own folder, starts the page's development server, and the window loads the
# real page from it; the page's first bridge call (the device id) must be
# answered. Then the window ends, and the server must stop with it.
#   dev_smoke.sh SOURCE_DIR DEV_BUILD_DIR
set -euo pipefail
source_dir=$1
dev_dir=$2
origin=http://127.0.0.1:5173
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
data="$work/data/app.tessellarium.desktop"

# One development server at a time on this machine (the port is fixed).
exec 9>/tmp/tessellarium-dev-server.lock
flock -w 1200 9 || fail "another run holds the development server's port"

cat >"$work/inside.sh" <<'INSIDE'
set -u
source_dir=$1 dev_dir=$2 data=$3 work=$4
# The lock stays with this test, not with a server it might leave behind.
make -C "$source_dir" dev DEV_DIR="$dev_dir" JOBS=4 >"$work/make.log" 2>&1 9>&- &
make_pid=$!
for _ in $(seq 1 4000); do
  [[ -s "$data/device-id.txt" ]] && break
  kill -0 "$make_pid" 2>/dev/null || break
  sleep 0.25
done
window=$(xdotool search --name '^Tessellarium$' | head -n 1)
if [[ -n "$window" ]]; then
  kill "$(xdotool getwindowpid "$window")"
fi
# make ends once the window has ended and the server is stopped.
for _ in $(seq 1 80); do
  kill -0 "$make_pid" 2>/dev/null || break
  sleep 0.25
done
kill -0 "$make_pid" 2>/dev/null && echo "make still running" >"$work/make-left"
exit 0
INSIDE
XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" "$(dirname "$0")/../support/xvfb_run.sh" \
  bash "$work/inside.sh" "$source_dir" "$dev_dir" "$data" "$work"

# The development build's bridge answers no origin but the server's.
[[ -s "$data/device-id.txt" ]] || fail "the page from the development server did not reach the bridge: $(tail -n 40 "$work/make.log")"
[[ ! -e "$work/make-left" ]] || fail "make dev did not end with the window: $(tail -n 20 "$work/make.log")"
if curl -s -o /dev/null "$origin/"; then fail "the development server still runs after the window closed"; fi
# Only the development build holds the server's origin.
grep -aq "127.0.0.1:5173" "$dev_dir/tessellarium" || fail "the development build lacks the server's origin"
echo "dev smoke test passed"
