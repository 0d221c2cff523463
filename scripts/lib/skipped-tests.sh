# shellcheck shell=bash
# What a ctest run skipped, and why, for the last lines of scripts/test.sh.

# skipped_tests OUTPUT LOG: the tests that the ctest run skipped, from what it printed (OUTPUT:
# its list of the tests that did not run, each "(Skipped)") and its log (LOG, the build's
# Testing/Temporary/LastTest.log, with each test's output). The reason is the test's own:
# GoogleTest's lines after "Skipped", or else the first line that the test printed (as a test
# that ends with a skip code does). One line for each reason, "  N skipped: REASON", with the
# tests' names beneath it, in the order ctest listed them; nothing when none was skipped.
skipped_tests() {
  [ -f "$1" ] || return 0
  awk '
    FNR == NR {
      if ($0 ~ /^[ \t]*[0-9]+ - .* \(Skipped\)$/) {
        name = $0
        sub(/^[ \t]*[0-9]+ - /, "", name)
        sub(/ \(Skipped\)$/, "", name)
        skipped[name] = 1
        order[++count] = name
      }
      next
    }
    /^[0-9]+\/[0-9]+ Testing: / {
      test = $0
      sub(/^[0-9]+\/[0-9]+ Testing: /, "", test)
      next
    }
    $0 == "Output:" {
      getline  # the line of dashes
      output = 1; first = ""; marked = 0; given = ""
      next
    }
    $0 == "<end of output>" {
      output = 0
      if (test in skipped) reason[test] = marked ? (given != "" ? given : "no reason given") : first
      next
    }
    output && marked == 1 {
      if ($0 ~ /^\[  SKIPPED \]/) marked = 2
      else if ($0 != "") given = given == "" ? $0 : given "; " $0
      next
    }
    output && $0 ~ /: Skipped$/ { marked = 1; next }
    output && first == "" && $0 != "" { first = $0 }
    END {
      for (i = 1; i <= count; i++) {
        why = reason[order[i]]
        if (why == "") why = "no reason given"
        if (!(why in tests)) reasons[++kinds] = why
        tests[why]++
        names[why] = names[why] "    " order[i] "\n"
      }
      for (k = 1; k <= kinds; k++)
        printf "  %d skipped: %s\n%s", tests[reasons[k]], reasons[k], names[reasons[k]]
    }' "$1" "${2:-/dev/null}"
}

# skipped_count OUTPUT: how many tests the ctest run skipped (0 when OUTPUT is missing).
skipped_count() {
  [ -f "$1" ] || { echo 0; return 0; }
  grep -c -E '^[[:space:]]*[0-9]+ - .* \(Skipped\)$' "$1" || true
}
