#!/usr/bin/env bash
# Runs one sanitized test binary. LeakSanitizer's stop-the-world tracer now
# and then crashes at process exit while the software renderer's threads wind
# down ("LeakSanitizer has encountered a fatal error"); that is the checker
# failing, not the test. Such a run is repeated once, but only when it shows
# no failing test and no sanitizer report of its own: a run that failed for
# any other reason is returned as it is, so a flaky failure cannot pass on a
# second try. Both runs are printed.
set -u
first=$(mktemp)
second=$(mktemp)
trap 'rm -f "$first" "$second"' EXIT

"$@" >"$first" 2>&1
rc=$?
cat "$first"
[ "$rc" -eq 0 ] && exit 0

grep -q "LeakSanitizer has encountered a fatal error" "$first" || exit "$rc"
if grep -q '^\[  FAILED  \]' "$first" ||
   grep -Eq 'ERROR: (AddressSanitizer|LeakSanitizer: detected memory leaks|ThreadSanitizer)|WARNING: ThreadSanitizer|runtime error:|SUMMARY: [A-Za-z]+Sanitizer' "$first"; then
  exit "$rc"
fi

echo "lsan-retry: the leak checker crashed after a run with no failing test and no sanitizer report; running again" >&2
"$@" >"$second" 2>&1
rc=$?
echo "lsan-retry: the second run:"
cat "$second"
exit "$rc"
