#!/bin/sh
# Checks every `#include "<folder>/…"` under src/ against the table of layers
# (src/layers.txt): a file may include its own folder and the folders its
# folder builds on, directly or through another. Prints each include that
# breaks the table and fails when there is one.
set -eu

cd "${1:-$(dirname "$0")/../src}"

find . -name '*.cpp' -o -name '*.hpp' | sort | xargs grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z_]*/' |
awk -v layers=layers.txt '
function allowed(from, to,    i, n, parts) {
    if (from == to) return 1
    n = split(edges[from], parts, " ")
    for (i = 1; i <= n; i++)
        if (parts[i] != "" && allowed(parts[i], to)) return 1
    return 0
}
BEGIN {
    while ((getline line < layers) > 0) {
        if (line ~ /^#/ || line !~ /:/) continue
        folder = line; sub(/:.*/, "", folder)
        rest = line; sub(/^[^:]*:/, "", rest)
        edges[folder] = rest
        known[folder] = 1
    }
    bad = 0
}
{
    # path:line:#include "to/…"
    split($0, fields, ":")
    path = fields[1]
    from = path; sub(/^\.\//, "", from); sub(/\/.*/, "", from)
    to = $0; sub(/^[^"]*"/, "", to); sub(/\/.*/, "", to)
    if (!(from in known)) { print "src/" substr(path, 3) ": folder " from " is not in the table of layers"; bad = 1; next }
    if (!(to in known) || !allowed(from, to)) {
        print "src/" substr(path, 3) ":" fields[2] ": " from "/ may not include " to "/"
        bad = 1
    }
}
END { exit bad }
'
