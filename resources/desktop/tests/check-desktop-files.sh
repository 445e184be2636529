#!/usr/bin/env bash
# The desktop entry, D-Bus service file and AppStream metadata of this build
# pass the desktop's validators and say what the build's identity says; other
# identity settings give valid files too, and settings that cannot give valid
# files stop the configuration with the reason.
#
#   check-desktop-files.sh <configured folder> <id> <helper id> <installed Korvane> <version>
set -euo pipefail

configured=$1 id=$2 helper=$3 installed=$4 version=$5
here=$(cd "$(dirname "$0")" && pwd)
configure=$here/../ConfigureDesktopFiles.cmake
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

for tool in desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

# Errors and warnings fail; hints (two main categories) do not.
validate() { # <folder> <id>
  local said
  if ! said=$(desktop-file-validate "$1/$2.desktop" 2>&1) || grep -Eq 'error|warning' <<<"$said"; then
    fail "desktop-file-validate $1/$2.desktop: $said"
  fi
  if ! said=$(appstreamcli validate --pedantic --strict --no-net "$1/$2.metainfo.xml" 2>&1); then
    fail "appstreamcli validate $1/$2.metainfo.xml: $said"
  fi
}

# The value of <key> in <group> of a desktop-entry-style file.
value() { # <file> <group> <key>
  awk -v group="[$2]" -v key="$3" '
    /^\[/ { inside = ($0 == group); next }
    inside && index($0, key "=") == 1 { print substr($0, length(key) + 2); exit }' "$1"
}

expect() { # <what> <seen> <expected>
  [ "$2" = "$3" ] || fail "$1: '$2', expected '$3'"
}

object_path() { # the object an identifier's application serves
  echo "/${1//./\/}"
}

check_identity() { # <folder> <id> <helper id> <installed Korvane> <version>
  local folder=$1 id=$2 helper=$3 installed=$4 version=$5
  local entry=$folder/$id.desktop service=$folder/$id.service metainfo=$folder/$id.metainfo.xml
  for file in "$entry" "$service" "$metainfo"; do
    [ -f "$file" ] || { fail "$file was not configured"; return; }
  done
  validate "$folder" "$id"
  expect "Icon" "$(value "$entry" "Desktop Entry" Icon)" "$id"
  expect "Exec" "$(value "$entry" "Desktop Entry" Exec)" "Korvane %U"
  expect "DBusActivatable" "$(value "$entry" "Desktop Entry" DBusActivatable)" "true"
  expect "Categories" "$(value "$entry" "Desktop Entry" Categories)" "System;Utility;Filesystem;"
  expect "Actions" "$(value "$entry" "Desktop Entry" Actions)" "preferences;"
  expect "Settings action" "$(value "$entry" "Desktop Action preferences" Exec)" \
    "gdbus call --session --dest $id --object-path $(object_path "$id") --method org.freedesktop.Application.ActivateAction \"'preferences'\" [] {}"
  # D-Bus activation starts the installed program under the entry's name.
  expect "service Name" "$(value "$service" "D-BUS Service" Name)" "$id"
  expect "service Exec" "$(value "$service" "D-BUS Service" Exec)" "$installed"
  grep -q "<id>$id</id>" "$metainfo" || fail "$metainfo: no <id>$id</id>"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "$metainfo: does not launch $id.desktop"
  grep -Eq "<release version=\"$version\" date=\"[0-9]{4}-[0-9]{2}-[0-9]{2}\"/>" "$metainfo" ||
    fail "$metainfo: no release $version with a date"
  grep -q "polkit action $helper.register" "$metainfo" || fail "$metainfo: the helper's polkit action is not named"
  grep -q '<content_rating type="oars-1.1"/>' "$metainfo" || fail "$metainfo: no content rating"
}

# This build's files.
check_identity "$configured" "$id" "$helper" "$installed" "$version"
# The running program serves activation where the entry's action calls it.
expect "object path of $id" "$(object_path "$id")" "/app/korvane/Korvane"
if grep -q "<screenshots>" "$configured/$id.metainfo.xml" && ! grep -q "KORVANE_SCREENSHOTS_URL:STRING=." "$configured/../../CMakeCache.txt"; then
  fail "screenshots are listed though the build names no address for them"
fi

# Another identity, with screenshots and a fixed release date.
configure_to() { # <folder> <setting>...
  local folder=$1
  shift
  cmake -DKORVANE_APPLICATION_IDENTIFIER=org.example.Other_app \
    -DKORVANE_HELPER_IDENTIFIER=org.example.Other_app.helper \
    -DKORVANE_INSTALLED_APPLICATION=/opt/other/bin/Korvane -DKORVANE_VERSION=2.10.3 \
    "$@" -DKORVANE_DESKTOP_OUTPUT="$folder" -P "$configure"
}
if configure_to "$work/other" -DKORVANE_RELEASE_DATE=2026-03-04 \
  -DKORVANE_SCREENSHOTS_URL=https://example.org/korvane/pictures/ >"$work/other.log" 2>&1; then
  check_identity "$work/other" org.example.Other_app org.example.Other_app.helper /opt/other/bin/Korvane 2.10.3
  metainfo=$work/other/org.example.Other_app.metainfo.xml
  expect "object path" "$(object_path org.example.Other_app)" "/org/example/Other_app"
  grep -q '<release version="2.10.3" date="2026-03-04"/>' "$metainfo" || fail "$metainfo: not the release date given"
  expect "screenshots" "$(grep -c '<screenshot type=' "$metainfo")" 4
  expect "default screenshots" "$(grep -c '<screenshot type="default">' "$metainfo")" 1
  expect "captions" "$(grep -c '<caption>[^<][^<]*</caption>' "$metainfo")" 4
  for picture in home what-changed clean-up explore; do
    grep -q "<image type=\"source\">https://example.org/korvane/pictures/main-standard-$picture.png</image>" "$metainfo" ||
      fail "$metainfo: no picture of $picture"
  done
else
  fail "another identity was refused: $(cat "$work/other.log")"
fi

# Settings that cannot give valid files: refused, with the reason.
while IFS='|' read -r setting reason; do
  if configure_to "$work/refused" "$setting" >"$work/refused.log" 2>&1; then
    fail "$setting was accepted"
  elif ! grep -q "$reason" "$work/refused.log"; then
    fail "$setting was refused without saying '$reason': $(cat "$work/refused.log")"
  fi
done <<'CASES'
-DKORVANE_APPLICATION_IDENTIFIER=Korvane|is not a D-Bus name
-DKORVANE_APPLICATION_IDENTIFIER=app.korvane.Kor vane|is not a D-Bus name
-DKORVANE_APPLICATION_IDENTIFIER=app.9korvane.Korvane|is not a D-Bus name
-DKORVANE_APPLICATION_IDENTIFIER=app.korvane.Kor-vane|is not a D-Bus name
-DKORVANE_INSTALLED_APPLICATION=bin/Korvane|must be absolute
-DKORVANE_INSTALLED_APPLICATION=/opt/My Apps/Korvane|without spaces
-DKORVANE_VERSION=1.0-beta|is not numbers
-DKORVANE_RELEASE_DATE=2026-3-4|is not YYYY-MM-DD
-DKORVANE_SCREENSHOTS_URL=http://example.org/pictures|is not an https
-DKORVANE_SCREENSHOTS_URL=https://example.org/a&b|is not an https
-DKORVANE_SCREENSHOTS_URL=https://example.org/<pictures>|is not an https
-DKORVANE_HELPER_IDENTIFIER=|need KORVANE_HELPER_IDENTIFIER
CASES

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "The desktop files are valid and follow the build's identity."
