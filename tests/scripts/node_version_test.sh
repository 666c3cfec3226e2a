#!/bin/sh
# With Node.js 18 first on PATH (Debian 12's own), `make test` stops at once
# with the version found, the version needed and where to get it; nothing is
# configured, built or installed. The stand-ins for the tools record any call.
#   node_version_test.sh SOURCE_DIR
set -u
source_dir=$1
fakes=$(mktemp -d)
trap 'rm -rf "$fakes"' EXIT
cat >"$fakes/node" <<'FAKE'
#!/bin/sh
[ "$*" = "--version" ] && { echo v18.20.4; exit 0; }
echo "node $*" >>"$(dirname "$0")/called"; exit 1
FAKE
for tool in npm npx cmake ctest apt-get; do
  printf '#!/bin/sh\necho "%s $*" >>"$(dirname "$0")/called"; exit 1\n' "$tool" >"$fakes/$tool"
done
chmod +x "$fakes"/*

if output=$(PATH="$fakes:$PATH" env -u MAKEFLAGS -u MAKELEVEL make -C "$source_dir" --no-print-directory test 2>&1); then
  echo "FAIL: make test went on with Node.js 18: $output" >&2
  exit 1
fi
for wanted in "Node.js 18.20.4 found" "Node.js 20.19 or newer" "https://nodejs.org/en/download"; do
  case "$output" in
  *"$wanted"*) ;;
  *) echo "FAIL: no \"$wanted\" in: $output" >&2; exit 1 ;;
  esac
done
if [ -e "$fakes/called" ]; then
  echo "FAIL: make test ran $(cat "$fakes/called") before it stopped" >&2
  exit 1
fi
