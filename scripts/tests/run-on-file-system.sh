#!/bin/bash
# Runs a test program with its temporary folder (and so every fixture home it
# makes) on a file system of the given kind, in a private mount namespace that
# ends with it:
#
#   fuse     a bindfs mirror of a tmpfs: renameat2 takes no flags there, and
#            a file's status comes through the FUSE daemon
#   overlay  an overlay whose lower and upper layers are two tmpfs, as a live
#            session with persistence has them: a file reports its layer's
#            device, a folder the overlay's
#
# The program finds the kind in KORVANE_TESTS_FILE_SYSTEM: a test that would
# otherwise give its runs a file system of their own makes them there.
#
# Usage: run-on-file-system.sh fuse|overlay <program> [arguments...]
# Needs root (mounts); bindfs comes from scripts/setup.sh.
set -euo pipefail

if [[ $# -lt 2 || ( $1 != fuse && $1 != overlay ) ]]; then
  echo "usage: $0 fuse|overlay <program> [arguments...]" >&2
  exit 2
fi
if [[ -z ${KORVANE_IN_MOUNT_NAMESPACE:-} ]]; then
  if [[ $(id -u) -ne 0 ]]; then
    echo "$0: mounting a $1 file system needs root" >&2
    exit 1
  fi
  export KORVANE_IN_MOUNT_NAMESPACE=1
  exec unshare --mount --propagation private bash "$0" "$@"
fi

kind=$1
shift
base=$(mktemp -d "${TMPDIR:-/tmp}/korvane-$kind-XXXXXX")
# Other accounts of the tests (a second user, the helper's callers) reach
# their homes below it.
chmod 755 "$base"
cleanUp() {
  # Every mount below goes with the tmpfs; the FUSE daemon ends with its mount.
  umount -R -l "$base" 2>/dev/null || true
  rm -rf "$base"
}
trap cleanUp EXIT

mount -t tmpfs -o mode=755 korvane-tests "$base"
case $kind in
  fuse)
    mkdir -p "$base/disk" "$base/mirror"
    chmod 1777 "$base/disk"
    bindfs "$base/disk" "$base/mirror"
    home=$base/mirror
    ;;
  overlay)
    mkdir -p "$base/lower" "$base/upper" "$base/merged"
    mount -t tmpfs -o mode=755 korvane-lower "$base/lower"
    mount -t tmpfs -o mode=755 korvane-upper "$base/upper"
    mkdir -p "$base/upper/data" "$base/upper/work"
    mount -t overlay overlay \
      -o "lowerdir=$base/lower,upperdir=$base/upper/data,workdir=$base/upper/work" "$base/merged"
    chmod 1777 "$base/merged"
    home=$base/merged
    ;;
esac
if ! findmnt --noheadings --mountpoint "$home" >/dev/null; then
  echo "$0: no $kind file system was mounted at $home" >&2
  exit 1
fi

# Not exec: the mounts are taken away once the program ends. The kind is
# named to the program, whose tests then make their runs where they are
# rather than on a file system of their own.
status=0
TMPDIR=$home KORVANE_TESTS_FILE_SYSTEM=$kind "$@" || status=$?
exit "$status"
