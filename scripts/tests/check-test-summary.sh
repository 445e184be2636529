#!/usr/bin/env bash
# Runs a small CTest project whose tests are a real GoogleTest executable that
# passes, the same executable failing after its cases passed, a test that
# aborts and one the runner stops at its timeout, and checks that
# scripts/test-summary.sh counts every one of them: the cases of the report
# that was written, and each test that ended without its report as failed.
#
#   check-test-summary.sh <source folder> <a GoogleTest executable> <one of its cases>
set -euo pipefail
source_dir=$1
gtest=$2
case_name=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/project" "$work/results" "$work/bin"
# GoogleTest names its report after the executable, as CTest names a whole
# executable's test.
ln -s "$gtest" "$work/bin/passes"
ln -s "$gtest" "$work/bin/fails_after_its_cases"
cat >"$work/project/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(summary NONE)
enable_testing()
add_test(NAME passes COMMAND "$work/bin/passes" --gtest_filter=$case_name)
add_test(NAME fails_after_its_cases COMMAND sh -c "\"$work/bin/fails_after_its_cases\" --gtest_filter=$case_name; exit 1")
add_test(NAME aborts COMMAND sh -c "kill -ABRT \\\$\\\$")
add_test(NAME runs_out_of_time COMMAND sleep 60)
add_test(NAME passes_without_a_report COMMAND true)
set_tests_properties(passes fails_after_its_cases PROPERTIES ENVIRONMENT "GTEST_OUTPUT=xml:$work/results/")
set_tests_properties(runs_out_of_time PROPERTIES TIMEOUT 1)
CMAKE
cmake -S "$work/project" -B "$work/build" >/dev/null
(cd "$work/build" && ctest --output-junit "$work/ctest.xml" >/dev/null 2>&1) || true

status=0
output=$(bash "$source_dir/scripts/test-summary.sh" "$work/results" "$work/ctest.xml") || status=$?
printf '%s\n' "$output"

failed=0
expect() {
  if ! grep -qF -- "$1" <<<"$output"; then
    echo "expected the summary to say: $1" >&2
    failed=1
  fi
}
# passes: its case; fails_after_its_cases: its case and the failure after it;
# passes_without_a_report: one case of its own.
expect "Test cases: 3 passed, 3 failed, 0 skipped."
expect "FAILED  aborts: ended without its report"
expect "FAILED  runs_out_of_time: ended without its report"
expect "FAILED  fails_after_its_cases: failed after its cases had passed"
[ "$status" -eq 1 ] || { echo "expected exit status 1, got $status" >&2; failed=1; }

# Without CTest's results, only the reports are counted, as before.
reports_only=$(bash "$source_dir/scripts/test-summary.sh" "$work/results") || { echo "reports only: exit $?" >&2; failed=1; }
grep -qF "Test cases: 2 passed, 0 failed, 0 skipped." <<<"$reports_only" || { echo "reports only: $reports_only" >&2; failed=1; }
exit "$failed"
