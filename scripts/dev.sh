#!/usr/bin/env bash
# Runs the page's development server on 127.0.0.1:5173 and the development
# build's window, which loads the page from it: a page change shows at once,
# without rebuilding the native core. The server stops when the window closes.
#   scripts/dev.sh BUILD_DIR   (a build configured with -DTESS_DEV_SERVER=ON)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
origin=http://127.0.0.1:5173

# The window trusts whatever answers there, so it never starts against a
# server this script did not start.
if curl -s -o /dev/null "$origin/"; then
  echo "$origin already answers; stop that server first" >&2
  exit 1
fi

(cd "$root/frontend" && exec ./node_modules/.bin/vite) &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# /@vite/client is served by Vite alone.
for _ in $(seq 1 240); do
  kill -0 "$server" 2>/dev/null || { echo "the development server did not start" >&2; exit 1; }
  curl -sf -o /dev/null "$origin/@vite/client" && break
  sleep 0.25
done
curl -sf -o /dev/null "$origin/@vite/client" || { echo "the development server did not answer in time" >&2; exit 1; }

if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  "$build/tessellarium"
else
  xvfb-run -a "$build/tessellarium"
fi
