#!/usr/bin/env bash
# Kills every remover at every system call of a complete run (largest files
# and duplicates with the Trash and the permanent method, deletion from the
# Trash, application image uninstall with both methods) and every put back
# of what a removal moved to the Trash at every system call of a complete
# run, runs the launch repair after each kill (and Put Back again after a
# put back's) and counts, per run, the kills run and the items lost,
# misrecorded and the Trash records left over.
#
# The test suite runs a sample of the same kill points; this is the whole
# run (some minutes). Needs root (a private mount namespace with a tmpfs),
# as the tests do. Prints one "kill points: ..." line per remover; exits
# non-zero when any count other than the kills is above zero.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

cmake --preset test >/dev/null
cmake --build --preset test -j "${KORVANE_BUILD_JOBS:-3}" --target korvane_kit_removal_killpoints_tests
KORVANE_KILL_EVERY_CALL=1 build/test/kit/removal/korvane_kit_removal_killpoints_tests \
  --gtest_filter='Removers/EveryRemoverKilledAtItsCalls.*:PutBacks/EveryPutBackKilledAtItsCalls.*' \
  2>/dev/null | grep -E '^(kill points:|problem:|\[  (PASSED|FAILED) )'
