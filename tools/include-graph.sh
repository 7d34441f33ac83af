#!/usr/bin/env bash
# Prints which folder's code includes which folder's headers, and with
# --check fails when a folder includes one above it in the layering below,
# or when code outside platform/ includes an operating-system header: every
# other library reaches the system only through the platform layer.
# The executable's main.cpp is the one file allowed to reach the top.
# One awk pass over every file: a process per include line made the check
# take minutes on a busy machine.
set -euo pipefail
check=0
if [ "${1:-}" = "--check" ]; then check=1; shift; fi
cd "${1:-$(dirname "$0")/..}"

git ls-files -- '*.h' '*.cpp' | { grep -Ev '^(tests|bench|fuzz|tools|demo)/' || true; } | awk -v check="$check" '
# Lower numbers sit lower; a folder may include its own headers and those
# of folders with a smaller number. The platform layer'"'"'s folders form one
# layer and may include one another. -1: unranked.
function rank(d) {
  if (d == "platform" || d ~ /^platform\//) return 0
  if (d == "core" || d == "states") return 1
  if (d == "archive") return 2
  if (d == "tween" || d == "display") return 3
  if (d == "script" || d == "audio") return 4
  if (d == "render" || d == "settings") return 5
  if (d == "backlog" || d == "options") return 6
  if (d == "app") return 7
  if (d == "game") return 8
  return -1
}
function base(p,   n, parts) { n = split(p, parts, "/"); return parts[n] }
function dir(p) { if (p !~ /\//) return "."; sub(/\/[^\/]*$/, "", p); return p }
{ files[++count] = $0; if ($0 ~ /\.h$/) home[base($0)] = dir($0) }
END {
  status = 0
  for (i = 1; i <= count; ++i) {
    file = files[i]; from = dir(file); top = from; sub(/\/.*/, "", top)
    while ((getline line < file) > 0) {
      if (line ~ /^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*"/) {
        inc = line; sub(/^[[:space:]]*#[[:space:]]*include[[:space:]]*"/, "", inc); sub(/".*/, "", inc); inc = base(inc)
        to = (inc in home) ? home[inc] : ""
        if (to == "" || to == from) continue
        edges[from " -> " to]++
        if (check && file != "app/main.cpp") {
          rf = rank(from); rt = rank(to)
          if (rf < 0 || rt < 0) {
            print "unranked folder: " file " includes " inc " (" to ")"; status = 1
          } else if (rt > rf || (rt == rf && top != "platform")) {
            print "climbs: " file " includes " inc " from " to; status = 1
          }
        }
      } else if (check && top != "platform" &&
                 line ~ /^[[:space:]]*#[[:space:]]*include[[:space:]]*<(sys\/[^>]*|unistd\.h|fcntl\.h|malloc\.h|pthread\.h)>/) {
        sys = line; sub(/^[^<]*</, "", sys); sub(/>.*/, "", sys)
        print "system header outside platform/: " file " includes <" sys ">"; status = 1
      }
    }
    close(file)
  }
  fflush()
  for (e in edges) printf "%7d %s\n", edges[e], e | "sort -k2"
  close("sort -k2")
  exit status
}'
