#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
set -euo pipefail

packages=(build-essential cmake ninja-build ccache pkg-config libgtest-dev libgmock-dev
  libbenchmark-dev libfmt-dev nlohmann-json3-dev libsqlite3-dev sqlite3 libicu-dev
  libplist-dev libssl-dev libspdlog-dev qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev
  qt6-svg-dev qcoro-qt6-dev libqrencode-dev libgl-dev libxcb1-dev xvfb xauth dbus fonts-dejavu-core
  desktop-file-utils appstream dpkg-dev libglib2.0-bin squashfs-tools systemd util-linux zbar-tools
  btrfs-progs bindfs)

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
# Another install (an unattended upgrade, a second set-up) may hold the package
# manager's locks: wait for it, up to ten minutes, instead of failing. The
# dpkg lock honours the timeout; the package lists' lock of `update` is retried.
wait_for_lock=(-o DPkg::Lock::Timeout=600)
for attempt in $(seq 1 60); do
  "${sudo[@]}" apt-get "${wait_for_lock[@]}" update -qq && break
  [ "$attempt" -lt 60 ] || exit 1
  echo "The package lists could not be updated (another install may hold their lock); trying again in 10 s" >&2
  sleep 10
done
"${sudo[@]}" apt-get "${wait_for_lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"
