#!/usr/bin/env bash
# Runs a command against a virtual X server of its own:
#   xvfb_run.sh COMMAND [ARG...]
# The server picks a free display itself (-displayfd) and owns it until the
# command ends. xvfb-run -a instead guesses a free number before starting the
# server, so two tests starting together can share one server and lose it
# when the other test ends. The command's processes, the web view's helpers
# that outlive the program included, have all ended when this script ends,
# before the server goes: a test may then remove their folders.
set -euo pipefail
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1600x1200x24 -br -nolisten tcp 3>"$display_file" 2>/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$display_file"' EXIT
for _ in $(seq 100); do
  [[ -s "$display_file" ]] && break
  kill -0 "$server" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
[[ -s "$display_file" ]] || { echo "Xvfb named no display" >&2; exit 1; }
DISPLAY=":$(head -n1 "$display_file")" python3 "$(dirname "$0")/run_to_the_end.py" "$@"
