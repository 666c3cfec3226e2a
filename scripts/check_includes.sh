#!/bin/sh
# Checks every `#include "…"` under src/ against the table of layers
# (src/layers.txt): a file may include its own folder and the folders its
# folder builds on, directly or through another. An include that climbs out
# of its folder with `..` is refused too: it reaches past the build's include
# roots, so the compiler would not catch a layer it breaks. Prints each
# include that breaks a rule and fails when there is one.
#   check_includes.sh [SOURCE_DIR]
set -eu

cd "${1:-$(dirname "$0")/../src}"

find . -name '*.cpp' -o -name '*.hpp' | sort | xargs grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' |
awk -v layers=layers.txt '
function allowed(from, to,    i, n, parts) {
    if (from == to) return 1
    n = split(edges[from], parts, " ")
    for (i = 1; i <= n; i++)
        if (parts[i] != "" && allowed(parts[i], to)) return 1
    return 0
}
# The top folder a path relative to the source folder lies in, ".." when it
# leaves the source folder.
function top_folder(path,    n, parts, kept, i, depth) {
    n = split(path, parts, "/")
    depth = 0
    for (i = 1; i <= n; i++) {
        if (parts[i] == "" || parts[i] == ".") continue
        if (parts[i] == "..") { if (depth == 0) return ".."; depth--; continue }
        kept[++depth] = parts[i]
    }
    return depth > 1 ? kept[1] : ""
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
    where = "src/" substr(path, 3) ":" fields[2]
    from = path; sub(/^\.\//, "", from); sub(/\/.*/, "", from)
    included = $0; sub(/^[^"]*"/, "", included); sub(/".*/, "", included)
    if (!(from in known)) { print "src/" substr(path, 3) ": folder " from " is not in the table of layers"; bad = 1; next }
    if (included ~ /(^|\/)\.\.?(\/|$)/) {
        dir = path; sub(/\/[^\/]*$/, "", dir)
        if (top_folder(dir "/" included) != from) {
            print where ": relative include \"" included "\" leaves " from "/"
            bad = 1
        }
        next
    }
    # An include without a folder names a file beside the includer.
    if (included !~ /\//) next
    to = included; sub(/\/.*/, "", to)
    if (!(to in known) || !allowed(from, to)) {
        print where ": " from "/ may not include " to "/"
        bad = 1
    }
}
END { exit bad }
'
