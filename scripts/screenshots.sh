#!/usr/bin/env bash
# Builds the program and writes pictures of its screens, in Demo Mode and
# offscreen, to build/screenshots/ (the screens are reviewed from these), and
# of the shared components to build/screenshots/gallery/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target korvane-screenshots korvane-gallery -- -j"${KORVANE_JOBS:-3}"

out="$root/build/screenshots"
rm -rf "$out"
mkdir -p "$out"
# Preferences and histories stay in a temporary folder, never the user's.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" XDG_CACHE_HOME="$scratch/cache"
QT_QPA_PLATFORM=offscreen build/release/app/entry/korvane-screenshots "$out"
# The shared components, one picture each.
QT_QPA_PLATFORM=offscreen build/release/app/korvane-gallery "$out/gallery" >/dev/null
echo "Pictures are in $out"
