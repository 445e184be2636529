#!/usr/bin/env bash
# Counts the test cases of the GoogleTest XML reports in a folder (by default
# build/test/test-results): how many passed, failed and were skipped, naming
# each failed and each skipped case with its reason. Exits 1 when a case failed
# or no report was found.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
folder=${1:-"$root/build/test/test-results"}

shopt -s nullglob globstar
# Reports of parameterised cases lie in folders named after their prefix.
reports=("$folder"/**/*.xml)
if [ ${#reports[@]} -eq 0 ]; then
  echo "No test reports in $folder." >&2
  exit 1
fi

awk '
  function attribute(line, key,    found) {
    if (match(line, " " key "=\"[^\"]*\"")) {
      found = substr(line, RSTART + length(key) + 3, RLENGTH - length(key) - 4)
      return found
    }
    return ""
  }
  function finish() {
    if (current == "") return
    if (failed) { failures++; failedNames = failedNames "  FAILED  " current "\n" }
    else if (skipped || result == "skipped") {
      skips++; skippedNames = skippedNames "  SKIPPED " current (reason != "" ? ": " reason : "") "\n"
    } else passes++
    current = ""
  }
  /<testcase / {
    finish()
    current = attribute($0, "classname") "." attribute($0, "name")
    result = attribute($0, "result"); failed = 0; skipped = 0; reason = ""
    if ($0 ~ /\/>[[:space:]]*$/) finish()
    next
  }
  /<failure/ && current != "" { failed = 1 }
  /<skipped/ && current != "" { skipped = 1; reason = attribute($0, "message") }
  /<\/testcase>/ { finish() }
  END {
    finish()
    gsub(/&#x0A;|&#10;/, " ", skippedNames)
    gsub(/&quot;/, "\"", skippedNames); gsub(/&apos;/, "\x27", skippedNames)
    gsub(/&lt;/, "<", skippedNames); gsub(/&gt;/, ">", skippedNames); gsub(/&amp;/, "\\&", skippedNames)
    printf "Test cases: %d passed, %d failed, %d skipped.\n", passes, failures, skips
    printf "%s%s", failedNames, skippedNames
    exit failures > 0 ? 1 : 0
  }
' "${reports[@]}"
