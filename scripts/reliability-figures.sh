#!/usr/bin/env bash
# Prints what was tried and what held, from the runs that scripts/test.sh has made: executions
# and crashes of each fuzz target (scripts/fuzz.sh), the fault scenarios run now from the test
# program with the files they lost or left half-written, the findings of the sanitized test
# suite, and last the tests that either suite skipped, with their reasons (from each build's
# ctest.log, which scripts/test.sh keeps, and its Testing/Temporary/LastTest.log). Exit code 1
# when anything did not hold; a skipped test is no failure, but the last line counts it.
#
#   VELOMAR_BUILD_DIR           the plain build with the test program (build/test)
#   VELOMAR_SANITIZE_BUILD_DIR  the sanitized build, with sanitizer-logs/ (build/test-sanitize)
#   FUZZ_OUT                    the fuzz runs, with summary.txt (build/fuzz/runs)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/skipped-tests.sh
build=${VELOMAR_BUILD_DIR:-build/test}
sanitized=${VELOMAR_SANITIZE_BUILD_DIR:-build/test-sanitize}
fuzz=${FUZZ_OUT:-build/fuzz/runs}
held=1

echo "== Fuzzing (libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer)"
if [ -f "$fuzz/summary.txt" ]; then
  total=0
  while read -r target _ executions _ crashes _ seconds; do
    printf '  %-22s %9d executions in %4d s, %d crashes\n' "$target" "$executions" "$seconds" "$crashes"
    total=$((total + executions))
    [ "$crashes" -eq 0 ] || held=0
  done <"$fuzz/summary.txt"
  printf '  %-22s %9d executions\n' "all targets" "$total"
else
  echo "  not run ($fuzz/summary.txt is missing)"
  held=0
fi

echo "== Fault scenarios and bad input (velomar_tests, Faults*, FaultDrive*, TerminalFaults*, BadInput*)"
report=$(mktemp)
trap 'rm -f "$report"' EXIT
if "$build/tests/velomar_tests" --gtest_filter='Faults.*:FaultDrive.*:TerminalFaults.*:BadInput.*' \
  --gtest_output="json:$report" >/dev/null 2>&1; then :; else held=0; fi
if [ -s "$report" ]; then
  jq -r '[.testsuites[].testsuite[]] as $t |
    "  tests \($t | length), failed \([$t[] | select(.failures)] | length), " +
    "skipped \([$t[] | select(.result == "SKIPPED")] | length)"' "$report"
  # Each scenario of a test (a row of its table) records its files; the properties of a test
  # hold the last row, so the figures also rest on the tests' own checks of every row.
  lost=$(jq '[.testsuites[].testsuite[] | (.files_lost // "0" | tonumber)] | add' "$report")
  half=$(jq '[.testsuites[].testsuite[] | (.files_half_written // "0" | tonumber)] | add' "$report")
  echo "  files lost $lost, files left half-written $half"
  [ "$lost" -eq 0 ] && [ "$half" -eq 0 ] || held=0
  jq -r '.testsuites[].testsuite[] | "    \(.classname).\(.name): \(.result // "COMPLETED")\(if .failures then " FAILED" else "" end)"' "$report"
else
  echo "  no report"
  held=0
fi

echo "== Sanitizers (the whole suite and the real programs, sanitized)"
if [ -d "$sanitized/sanitizer-logs" ]; then
  findings=$(find "$sanitized/sanitizer-logs" -type f | wc -l)
  summary=$(grep -h 'tests passed' "$sanitized/ctest.log" 2>/dev/null | tail -1 || true)
  echo "  ${summary:-no ctest summary}; findings $findings"
  [ "$findings" -eq 0 ] || held=0
else
  echo "  not run ($sanitized/sanitizer-logs is missing)"
  held=0
fi

echo "== Skipped tests (the suite, then the sanitized suite)"
skipped=0
for run in "$build" "$sanitized"; do
  if [ -f "$run/ctest.log" ]; then
    count=$(skipped_count "$run/ctest.log")
    echo "  $run: $count skipped"
    skipped_tests "$run/ctest.log" "$run/Testing/Temporary/LastTest.log"
    skipped=$((skipped + count))
  else
    echo "  $run: not known ($run/ctest.log is missing)"
  fi
done

if [ "$held" -eq 1 ] && [ "$skipped" -gt 0 ]; then
  echo "== Everything that ran held; $skipped tests were skipped, for the reasons above."
elif [ "$held" -eq 1 ]; then
  echo "== Everything held."
else
  echo "== Something did not hold (see above)." >&2
  exit 1
fi
