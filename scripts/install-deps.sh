#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12: the Debian
# packages that are missing (one apt-get update, then one install) and the
# page's npm packages from its lock file. Node.js comes from elsewhere when
# the one found is older than the page's tools need (Debian 12 ships 18).
set -euo pipefail

# What package.json's "engines" states: ^20.19.0 || ^22.13.0 || >=24.
check_node() {
  local found major minor
  found=$(node --version 2>/dev/null || true)
  found=${found#v}
  IFS=. read -r major minor _ <<<"$found"
  if [[ "$major" =~ ^[0-9]+$ && "$minor" =~ ^[0-9]+$ ]] &&
    { ((major == 20 && minor >= 19)) || ((major == 22 && minor >= 13)) || ((major >= 24)); }; then
    return 0
  fi
  echo "Node.js ${found:-(none)} found, but the page's tools need Node.js 20.19 or newer (^20.19.0, ^22.13.0 or 24+)." >&2
  echo "Debian 12's own is 18: install Node.js 22 from https://nodejs.org/en/download (its Linux binaries, or nvm)," >&2
  echo "put its bin/ first on PATH, and run this again." >&2
  exit 1
}
# A Node.js already there is checked before anything is installed.
if command -v node >/dev/null; then check_node; fi

packages=(
  build-essential cmake ninja-build pkg-config ca-certificates ccache
  nlohmann-json3-dev libsqlite3-dev libcurl4-openssl-dev libpcre2-dev libsodium-dev
  libbrotli-dev libarchive-dev minisign openssl libhowardhinnant-date-dev libcpp-httplib-dev
  rapidjson-dev libicu-dev
  libgtest-dev libgmock-dev googletest python3-feedparser
  libgtk-3-dev libwebkit2gtk-4.1-dev
  gstreamer1.0-libav gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  yt-dlp ffmpeg xdg-utils sqlite3
  xvfb xauth x11-utils xdotool xclip jq chromium curl desktop-file-utils
  webkit2gtk-driver python3-selenium
  fonts-noto-cjk
)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
command -v node >/dev/null && command -v npm >/dev/null || missing+=(nodejs npm)

if ((${#missing[@]})); then
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  echo "installing: ${missing[*]}"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

check_node
root=$(cd "$(dirname "$0")/.." && pwd)
if [[ -f "$root/frontend/package-lock.json" ]]; then
  stamp="$root/frontend/node_modules/.package-lock.json"
  if [[ ! -f "$stamp" || "$root/frontend/package-lock.json" -nt "$stamp" ]]; then
    (cd "$root/frontend" && npm ci --no-audit --no-fund)
  fi
fi
