#!/usr/bin/env bash
# Runs one sanitized test binary. LeakSanitizer's stop-the-world tracer now
# and then crashes at process exit while the software renderer's threads wind
# down ("LeakSanitizer has encountered a fatal error"); that is the checker
# failing, not the test. Such a run is repeated once. Any other failure,
# including a leak report, is returned as it is.
set -u
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for attempt in 1 2; do
  "$@" >"$out" 2>&1
  rc=$?
  if [ "$rc" -eq 0 ] || [ "$attempt" -eq 2 ] ||
     ! grep -q "LeakSanitizer has encountered a fatal error" "$out" ||
     grep -q "ERROR: LeakSanitizer: detected memory leaks" "$out" ||
     grep -q "ERROR: AddressSanitizer\|runtime error:" "$out"; then
    cat "$out"
    exit "$rc"
  fi
  echo "lsan-retry: the leak checker crashed; running again" >&2
done
