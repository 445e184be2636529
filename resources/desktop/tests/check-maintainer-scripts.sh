#!/usr/bin/env bash
# The package's maintainer scripts, run with a recording systemctl: the
# helper's socket is enabled on install and disabled on removal, only where
# systemd runs, an upgrade keeps it, and users' homes are never touched.
#
#   check-maintainer-scripts.sh <configured scripts folder> <helper id>
set -euo pipefail

scripts=$1 helper=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The scripts tell a running systemd by this folder; the copies run here look
# for it in the work folder instead, which each case makes or leaves out.
for script in postinst prerm postrm; do
  [ -x "$scripts/$script" ] || [ -f "$scripts/$script" ] || { fail "$scripts/$script is missing"; continue; }
  grep -q '\[ -d /run/systemd/system \]' "$scripts/$script" || fail "$script: no check for a running systemd"
  sh -n "$scripts/$script" || fail "$script is not valid sh"
  # Only comments may speak of homes.
  if grep -v '^[[:space:]]*#' "$scripts/$script" | grep -Eiq 'home|~|/root'; then
    fail "$script names users' homes"
  fi
  sed -e "s|/run/systemd/system|$work/run/systemd/system|g" -e "s|/run/korvane|$work/run/korvane|g" \
    "$scripts/$script" >"$work/$script"
done

# systemctl that records its arguments; "enable" fails when asked to.
mkdir -p "$work/bin" "$work/home/.config/autostart"
cat >"$work/bin/systemctl" <<'FAKE'
#!/bin/sh
echo "$*" >>"$KORVANE_TEST_LOG"
case "$*" in *enable*) [ -z "$KORVANE_TEST_ENABLE_FAILS" ] || exit 1 ;; esac
exit 0
FAKE
chmod +x "$work/bin/systemctl"
echo "[Desktop Entry]" >"$work/home/.config/autostart/app.korvane.Korvane.desktop"
home_before=$(cd "$work/home" && find . -printf '%p %s %T@\n' | sort)

socket=$helper.socket service=$helper.service
# script | arguments | systemd runs | enabling fails | systemctl calls (";" between)
while IFS='|' read -r script arguments running enable_fails calls; do
  rm -rf "$work/run" "$work/log"
  mkdir -p "$work/run/korvane"
  [ "$running" = yes ] && mkdir -p "$work/run/systemd/system"
  : >"$work/log"
  # shellcheck disable=SC2086 # the arguments are words
  if ! KORVANE_TEST_LOG=$work/log KORVANE_TEST_ENABLE_FAILS=$enable_fails HOME=$work/home \
    PATH="$work/bin:$PATH" sh "$work/$script" $arguments >"$work/out" 2>&1; then
    fail "$script $arguments (systemd $running) failed: $(cat "$work/out")"
    continue
  fi
  seen=$(paste -sd';' "$work/log")
  expected=${calls//@socket/$socket}
  expected=${expected//@service/$service}
  [ "$seen" = "$expected" ] || fail "$script $arguments (systemd $running): called '$seen', expected '$expected'"
  if [ -n "$enable_fails" ] && ! grep -q "could not be enabled" "$work/out"; then
    fail "$script $arguments: a failed enable was not reported"
  fi
done <<'CASES'
postinst|configure|yes||daemon-reload;enable --now @socket
postinst|configure 0.1.0-1|yes||daemon-reload;enable --now @socket
postinst|configure|yes|yes|daemon-reload;enable --now @socket
postinst|configure|no||
postinst|abort-upgrade 0.2.0-1|yes||
prerm|remove|yes||disable --now @socket;stop @service
prerm|remove|no||--no-reload disable @socket
prerm|upgrade 0.2.0-1|yes||
prerm|failed-upgrade 0.2.0-1|yes||
postrm|remove|yes||daemon-reload
postrm|purge|yes||daemon-reload
postrm|purge|no||
postrm|upgrade 0.2.0-1|yes||
CASES

# The socket's folder goes with the package, once empty.
rm -rf "$work/run" && mkdir -p "$work/run/korvane"
sh "$work/postrm" purge >/dev/null 2>&1 || true
[ ! -e "$work/run/korvane" ] || fail "postrm purge left the socket's folder"

[ "$(cd "$work/home" && find . -printf '%p %s %T@\n' | sort)" = "$home_before" ] ||
  fail "a script changed the home folder"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "The maintainer scripts enable, keep and disable the helper's socket as they should."
