#!/usr/bin/env bash
# Builds this build's Debian package with CPack and checks it: every file with
# its mode and owner and nothing else, the maintainer scripts, the computed
# dependencies, and the recipe set inside the program. As root it then
# installs the package with apt-get, checks the installed desktop entry, units
# and programs, purges it and checks that none of its files remain.
#
#   check-debian-package.sh <build folder> <install prefix> <id> <helper id> <source folder>
#
# The build must be complete (all targets built), as for `cmake --install`.
set -euo pipefail

build=$1 prefix=$2 id=$3 helper=$4 source=$5
work=$(mktemp -d)
installed_here=no
cleanup() {
  if [ "$installed_here" = yes ]; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -q -o DPkg::Lock::Timeout=600 korvane >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
}

for tool in cpack dpkg-deb dpkg-shlibdeps desktop-file-validate desktop-file-install; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

if ! cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  echo "FAIL: CPack could not build the package" >&2
  exit 1
fi
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: CPack made no single package: ${debs[*]}" >&2; exit 1; }
deb=${debs[0]}

# What the package holds: mode, owner, path (from the root, without ".").
p=${prefix%/}
expected=$(sort <<EOF_FILES
-rwxr-xr-x root/root $p/bin/Korvane
-rwxr-xr-x root/root $p/libexec/korvane/KorvaneHelper
-rw-r--r-- root/root $p/lib/systemd/system/$helper.socket
-rw-r--r-- root/root $p/lib/systemd/system/$helper.service
-rw-r--r-- root/root $p/share/polkit-1/actions/$helper.policy
-rw-r--r-- root/root $p/share/applications/$id.desktop
-rw-r--r-- root/root $p/share/dbus-1/services/$id.service
-rw-r--r-- root/root $p/share/icons/hicolor/scalable/apps/$id.svg
-rw-r--r-- root/root $p/share/icons/hicolor/symbolic/apps/$id-symbolic.svg
-rw-r--r-- root/root $p/share/metainfo/$id.metainfo.xml
-rw-r--r-- root/root $p/share/gnome-shell/search-providers/$id.search-provider.ini
EOF_FILES
)
dpkg-deb --contents "$deb" | awk '{ sub(/^\./, "", $6); print $1, $2, $6 }' >"$work/contents"
seen=$(grep -v '^d' "$work/contents" | sort)
if [ "$seen" != "$expected" ]; then
  fail "the package's files differ (< expected, > in the package):
$(diff <(echo "$expected") <(echo "$seen") | grep '^[<>]')"
fi
# Folders 0755 and root's, so that the helper trusts the installed programs.
bad_folders=$(grep '^d' "$work/contents" | grep -v '^drwxr-xr-x root/root ' || true)
[ -z "$bad_folders" ] || fail "folders not 0755 root/root: $bad_folders"

# The control part: the maintainer scripts 0755, the rest 0644.
dpkg-deb --ctrl-tarfile "$deb" | tar -tvf - | awk '$1 !~ /^d/ { print $1, $NF }' | sort >"$work/control"
expected_control=$(printf '%s\n' "-rw-r--r-- ./control" "-rw-r--r-- ./md5sums" \
  "-rwxr-xr-x ./postinst" "-rwxr-xr-x ./postrm" "-rwxr-xr-x ./prerm" | sort)
[ "$(cat "$work/control")" = "$expected_control" ] ||
  fail "the control files differ: $(cat "$work/control" | tr '\n' ' ')"
dpkg-deb --info "$deb" postinst | grep -q "enable --now \"\$socket\"" || fail "postinst does not enable the socket"
dpkg-deb --info "$deb" postinst | grep -q "^socket=$helper.socket$" || fail "postinst names another socket"

# The fields, and dependencies computed from the programs' libraries.
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = korvane ] || fail "Package is '$(field Package)'"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is '$(field Architecture)'"
[[ "$(field Version)" =~ ^[0-9]+(\.[0-9]+)*(-[0-9A-Za-z.+~]+)?$ ]] || fail "Version is '$(field Version)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
depends=$(field Depends)
for library in libqt6core6 libqt6gui6 libqt6widgets6 libqt6dbus6 libqt6network6 libqt6printsupport6 \
  libc6 libstdc\\+\\+6 libsqlite3-0 libssl3 libicu[0-9]+ libplist3 libqrencode4 libglib2.0-bin; do
  grep -Eq "(^|, )$library( |,|$)" <<<"$depends" || fail "Depends names no $library: $depends"
done
grep -Eq 'libqt6core6 \(>= [0-9]' <<<"$depends" || fail "Depends gives no lowest Qt version: $depends"

# The files are this build's, and the recipe set is compiled into the program.
mkdir "$work/root"
dpkg-deb -x "$deb" "$work/root"
same() { cmp -s "$1" "$2" || fail "$2 in the package is not $1"; }
same "$build/resources/desktop/$id.desktop" "$work/root$p/share/applications/$id.desktop"
same "$build/resources/desktop/$id.service" "$work/root$p/share/dbus-1/services/$id.service"
same "$build/resources/desktop/$id.metainfo.xml" "$work/root$p/share/metainfo/$id.metainfo.xml"
same "$source/resources/desktop/app.korvane.Korvane.svg" "$work/root$p/share/icons/hicolor/scalable/apps/$id.svg"
same "$source/resources/desktop/app.korvane.Korvane-symbolic.svg" \
  "$work/root$p/share/icons/hicolor/symbolic/apps/$id-symbolic.svg"
perl -e 'local $/; open my $f, "<", shift or exit 1; my $program = <$f>;
  for (@ARGV) { open my $g, "<", $_ or exit 1; exit 1 if index($program, <$g>) < 0 }' \
  "$work/root$p/bin/Korvane" "$source/resources/korvane-rules-v1.json" "$source/resources/Rules.strings.json" ||
  fail "the recipe set is not in the packaged program"
finish

if [ "$(id -u)" -ne 0 ]; then
  echo "The package is complete. Installing it is checked when this test runs as root."
  exit 0
fi

# One installation at a time on this machine, whichever checkout runs it.
mkdir -p /run/lock
exec 9>/run/lock/korvane-package-test.lock
flock 9
status=$(dpkg-query -W -f='${db:Status-Status}' korvane 2>/dev/null || true)
if [ -n "$status" ] && [ "$status" != not-installed ]; then
  echo "FAIL: korvane is on this machine already ($status); this test installs and purges it," \
    "so remove it first: apt-get purge korvane" >&2
  exit 1
fi

# The package's folders that are there before: dpkg removes an empty one
# with the package, and it is put back.
grep '^d' "$work/contents" | awk '{ print $3 }' | sed 's|/$||' | grep . >"$work/folders"
: >"$work/folders-before"
while read -r folder; do
  [ -d "$folder" ] && echo "$folder" >>"$work/folders-before"
done <"$work/folders"

installed_here=yes
if ! DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
  -o DPkg::Lock::Timeout=600 "$deb" >"$work/install.log" 2>&1; then
  cat "$work/install.log" >&2
  echo "FAIL: apt-get could not install the package" >&2
  exit 1
fi
[ "$(dpkg-query -W -f='${db:Status-Status}' korvane)" = installed ] || fail "korvane is not installed"
dpkg -L korvane | sort >"$work/listed"

while read -r mode owner path; do
  grep -qxF "$path" "$work/listed" || fail "dpkg -L does not list $path"
  [ "$(stat -c '%A %U/%G' "$path" 2>/dev/null)" = "$mode $owner" ] ||
    fail "$path is '$(stat -c '%A %U/%G' "$path" 2>&1)', expected '$mode $owner'"
done <<<"$expected"

entry=$p/share/applications/$id.desktop
said=$(desktop-file-validate "$entry" 2>&1) && ! grep -Eq 'error|warning' <<<"$said" ||
  fail "desktop-file-validate $entry: $said"
desktop-file-install --dir="$work/applications" "$entry" && [ -f "$work/applications/$id.desktop" ] ||
  fail "desktop-file-install could not install $entry"
# What the desktop and systemd start is there and runs with what is installed.
activated=$(sed -n 's/^Exec=//p' "$p/share/dbus-1/services/$id.service")
[ "$activated" = "$p/bin/Korvane" ] || fail "D-Bus activation starts '$activated'"
started=$(sed -n 's/^ExecStart=//p' "$p/lib/systemd/system/$helper.service")
[ "$started" = "$p/libexec/korvane/KorvaneHelper" ] || fail "the helper's unit starts '$started'"
for program in "$activated" "$started"; do
  [ -x "$program" ] || fail "$program is not an installed program"
  missing=$(ldd "$program" | grep 'not found' || true)
  [ -z "$missing" ] || fail "$program lacks libraries: $missing"
done
if [ -d /run/systemd/system ]; then
  [ "$(systemctl is-enabled "$helper.socket" 2>&1)" = enabled ] || fail "the helper's socket is not enabled"
  systemctl cat "$helper.service" >/dev/null 2>&1 || fail "systemd does not know $helper.service"
fi

if ! DEBIAN_FRONTEND=noninteractive apt-get purge -y -q -o DPkg::Lock::Timeout=600 korvane >"$work/purge.log" 2>&1; then
  cat "$work/purge.log" >&2
  fail "apt-get could not purge the package"
fi
installed_here=no
status=$(dpkg-query -W -f='${db:Status-Status}' korvane 2>/dev/null || true)
[ -z "$status" ] || [ "$status" = not-installed ] || fail "korvane is still '$status' after the purge"
while read -r path; do
  [ "$path" = /. ] && continue
  if [ -d "$path" ] && [ ! -L "$path" ]; then
    grep -qxF "$path" "$work/folders-before" || fail "the folder $path remains"
  elif [ -e "$path" ] || [ -L "$path" ]; then
    fail "$path remains"
  fi
done <"$work/listed"
while read -r folder; do
  [ -d "$folder" ] || mkdir -p -m 0755 "$folder"
done <"$work/folders-before"
if [ -d /run/systemd/system ] && systemctl is-enabled "$helper.socket" >/dev/null 2>&1; then
  fail "the helper's socket is still enabled"
fi

finish
echo "The package installs, works with the desktop and systemd, and purges without a trace."
