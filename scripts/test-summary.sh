#!/usr/bin/env bash
# Counts the test cases of a run: how many passed, failed and were skipped,
# naming each failed and each skipped case with its reason. Exits 1 when a case
# failed or no report was found.
#
#   test-summary.sh [<reports folder> [<CTest JUnit file>]]
#
# The cases are read from the GoogleTest XML reports in the folder (by default
# build/test/test-results). GoogleTest writes its report only when the
# executable ends by itself, so an executable that aborts, crashes or is
# stopped by the runner's timeout leaves none, and its cases would be counted
# nowhere. Given CTest's own JUnit file (`ctest --output-junit`), every CTest
# test is accounted for: a test that left no report counts as one case of its
# own, passed or failed as CTest saw it, and a test that CTest saw fail while
# its report shows no failed case (a sanitizer's report at exit, say) counts as
# one failed case too.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
folder=${1:-"$root/build/test/test-results"}
junit=${2:-}

shopt -s nullglob globstar
# Reports of parameterised cases lie in folders named after their prefix.
reports=("$folder"/**/*.xml)
if [ ${#reports[@]} -eq 0 ]; then
  echo "No test reports in $folder." >&2
  exit 1
fi

# One line per CTest test that its reports do not account for:
# "<passed|failed>\t<name>\t<reason>".
unaccounted=$(mktemp)
trap 'rm -f "$unaccounted"' EXIT
if [ -n "$junit" ]; then
  if [ ! -f "$junit" ]; then
    echo "No CTest results at $junit." >&2
    exit 1
  fi
  # CTest writes each test as <testcase name="…" status="run|fail|notrun|…">,
  # with a <failure> inside for a test that did not pass.
  awk '
    function attribute(line, key) {
      if (match(line, " " key "=\"[^\"]*\"")) return substr(line, RSTART + length(key) + 3, RLENGTH - length(key) - 4)
      return ""
    }
    function decoded(text) {
      gsub(/&quot;/, "\"", text); gsub(/&apos;/, "\x27", text)
      gsub(/&lt;/, "<", text); gsub(/&gt;/, ">", text); gsub(/&amp;/, "\\&", text)
      return text
    }
    function finish() {
      if (name == "") return
      print (status == "run" && !failed ? "passed" : "failed") "\t" name
      name = ""
    }
    /<testcase / {
      finish()
      # A parameterised case is listed with its parameter after "  # ".
      name = decoded(attribute($0, "name")); sub(/  # .*$/, "", name)
      status = attribute($0, "status"); failed = 0
      if ($0 ~ /\/>[[:space:]]*$/) finish()
      next
    }
    /<failure/ && name != "" { failed = 1 }
    /<\/testcase>/ { finish() }
    END { finish() }
  ' "$junit" | while IFS=$'\t' read -r outcome name; do
    # A whole executable reports as <name>.xml (<name>_N.xml when the name was
    # taken); a case run apart as <name>.xml under its own folders.
    own=("$folder/$name"_[0-9]*.xml)
    [ -f "$folder/$name.xml" ] && own+=("$folder/$name.xml")
    if [ ${#own[@]} -eq 0 ]; then
      if [ "$outcome" = passed ]; then
        printf 'passed\t%s\t\n' "$name"
      else
        printf 'failed\t%s\t%s\n' "$name" "ended without its report (it aborted, crashed or ran out of time; see its output above)"
      fi
    elif [ "$outcome" = failed ] && ! grep -q '<failure' "${own[@]}"; then
      printf 'failed\t%s\t%s\n' "$name" "failed after its cases had passed (see its output above)"
    fi
  done >"$unaccounted"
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
  FILENAME == unaccountedFile {
    split($0, field, "\t")
    if (field[1] == "passed") passes++
    else { failures++; failedNames = failedNames "  FAILED  " field[2] ": " field[3] "\n" }
    next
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
' unaccountedFile="$unaccounted" "${reports[@]}" "$unaccounted"
