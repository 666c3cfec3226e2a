#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks the installed tree:
# its layout, the desktop entry and the icon, that the shipped executable
# holds no path of the build folder and no development-server origin, that
# the installed program started through its link reaches its first bridge
# call, and (with the smoke shell placed in the installed program's folder)
# that the shell finds the tools of the installed resource folder.
#   install_smoke.sh CMAKE BUILD_DIR PATH/TO/tess-smoke-shell
set -euo pipefail
cmake=$1
build=$2
smoke_shell=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
app_id=app.tessellarium.desktop

prefix="$work/prefix"
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" || fail "install: $(cat "$work/install.log")"
tree=$(cd "$prefix" && find . -mindepth 1 -printf '%P %l\n' | sort)
want="bin 
bin/tessellarium ../lib/tessellarium/tessellarium
lib 
lib/tessellarium 
lib/tessellarium/resources 
lib/tessellarium/resources/bin 
lib/tessellarium/resources/bin/linux-x86_64 
lib/tessellarium/resources/bin/linux-x86_64/ffmpeg /usr/bin/ffmpeg
lib/tessellarium/resources/bin/linux-x86_64/yt-dlp /usr/bin/yt-dlp
lib/tessellarium/tessellarium 
share 
share/applications 
share/applications/$app_id.desktop 
share/icons 
share/icons/hicolor 
share/icons/hicolor/512x512 
share/icons/hicolor/512x512/apps 
share/icons/hicolor/512x512/apps/$app_id.png "
[[ "$tree" == "$want" ]] || fail "installed tree:
$tree"

# A staged install (DESTDIR, as a package build does) lays out the same tree
# and its entry still names the final prefix.
DESTDIR="$work/stage" "$cmake" --install "$build" --prefix /opt/tessellarium >/dev/null
staged=$(cd "$work/stage/opt/tessellarium" && find . -mindepth 1 -printf '%P %l\n' | sort)
[[ "$staged" == "$want" ]] || fail "staged tree:
$staged"
grep -qx "Exec=/opt/tessellarium/bin/tessellarium" "$work/stage/opt/tessellarium/share/applications/$app_id.desktop" \
  || fail "staged entry: $(cat "$work/stage/opt/tessellarium/share/applications/$app_id.desktop")"

entry="$prefix/share/applications/$app_id.desktop"
validation=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $validation"
[[ -z "$validation" ]] || fail "desktop-file-validate: $validation"
grep -qx "Exec=$prefix/bin/tessellarium" "$entry" || fail "entry: $(cat "$entry")"
grep -qx "Icon=$app_id" "$entry" || fail "entry: $(cat "$entry")"
size=$(ffprobe -v error -show_entries stream=width,height -of csv=p=0 "$prefix/share/icons/hicolor/512x512/apps/$app_id.png")
[[ "$size" == "512,512" ]] || fail "icon size: $size"

# Nothing ties the shipped program to this build folder, and it knows no
# page origin but the app's own scheme.
program="$prefix/lib/tessellarium/tessellarium"
if grep -aq "$(realpath "$build")/resources" "$program"; then fail "the program names the build's resource folder"; fi
if grep -aq "127.0.0.1:5173" "$program"; then fail "the shipped program holds the development server's origin"; fi
grep -aq "tessellarium://localhost" "$program" || fail "the program lacks its page origin"

# The installed program, started through its link from another folder,
# reaches its first bridge call: the page asks for the device id.
data="$work/data/$app_id"
cat >"$work/inside.sh" <<'INSIDE'
set -u
launcher=$1 data=$2 work=$3
(cd / && exec "$launcher") 2>"$work/window.err" &
pid=$!
for _ in $(seq 1 120); do
  [[ -s "$data/device-id.txt" ]] && break
  sleep 0.25
done
window=$(xwininfo -root -tree | awk '/"Tessellarium": \(/ { print $1; exit }')
[[ -n "$window" ]] && xprop -id "$window" WM_CLASS >"$work/class.txt"
kill "$pid"
wait "$pid" 2>/dev/null
exit 0
INSIDE
XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" "$(dirname "$0")/../support/xvfb_run.sh" \
  bash "$work/inside.sh" "$prefix/bin/tessellarium" "$data" "$work"
[[ -s "$data/device-id.txt" ]] || fail "the installed program's page did not reach the shell; stderr: $(cat "$work/window.err")"
# The desktop matches the window to its entry by the window's class.
wm_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
grep -q "\"$wm_class\"$" "$work/class.txt" || fail "window class $(cat "$work/class.txt"), entry's $wm_class"

# The smoke shell, placed in the installed program's folder and started
# through a link, runs its page's checks there: the merge runs the installed
# resource folder's ffmpeg.
cp "$smoke_shell" "$prefix/lib/tessellarium/tess-smoke-shell"
ln -s ../lib/tessellarium/tess-smoke-shell "$prefix/bin/tess-smoke-shell"
(cd / && "$here/page_smoke.sh" "$prefix/bin/tess-smoke-shell") >"$work/page.log" 2>&1 || fail "page smoke in the installed folder: $(cat "$work/page.log")"
echo "install smoke test passed"
