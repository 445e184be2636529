#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
set -euo pipefail

packages=(build-essential cmake ninja-build ccache pkg-config libgtest-dev libgmock-dev
  libbenchmark-dev libfmt-dev nlohmann-json3-dev libsqlite3-dev sqlite3 libicu-dev
  libplist-dev libssl-dev libspdlog-dev qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev
  qt6-svg-dev qcoro-qt6-dev libqrencode-dev libgl-dev xvfb xauth dbus fonts-dejavu-core
  desktop-file-utils appstream dpkg-dev libglib2.0-bin squashfs-tools systemd util-linux zbar-tools
  btrfs-progs)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$p")
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "These packages are missing and this account cannot install them: ${missing[*]}" >&2
  echo "Install them as root with apt-get, then run this command again." >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
