#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12: the Debian
# packages that are missing (one apt-get update, then one install) and the
# page's npm packages from its lock file.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ca-certificates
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

root=$(cd "$(dirname "$0")/.." && pwd)
if [[ -f "$root/frontend/package-lock.json" ]]; then
  stamp="$root/frontend/node_modules/.package-lock.json"
  if [[ ! -f "$stamp" || "$root/frontend/package-lock.json" -nt "$stamp" ]]; then
    (cd "$root/frontend" && npm ci --no-audit --no-fund)
  fi
fi
