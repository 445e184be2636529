#!/usr/bin/env bash
# Sets up, builds and runs every test with AddressSanitizer and UndefinedBehaviorSanitizer,
# then says how many test cases passed, failed and were skipped, naming each
# skipped and each failed case, and each test that ended without its report.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/setup.sh
cmake --preset test >/dev/null
cmake --build --preset test
rm -rf build/test/test-results build/test/ctest-results.xml
tests=0
ctest --preset test -j "$(nproc)" --output-junit "$root/build/test/ctest-results.xml" || tests=$?
summary=0
scripts/test-summary.sh build/test/test-results build/test/ctest-results.xml || summary=$?
[ "$tests" -eq 0 ] && [ "$summary" -eq 0 ]
