#!/usr/bin/env bash
# Prints which folder's code includes which folder's headers, and with
# --check fails when a folder includes one above it in the layering below,
# or when code outside platform/ includes an operating-system header: every
# other library reaches the system only through the platform layer.
# The executable's main.cpp is the one file allowed to reach the top.
set -euo pipefail
check=0
if [ "${1:-}" = "--check" ]; then check=1; shift; fi
cd "${1:-$(dirname "$0")/..}"

# Lower numbers sit lower; a folder may include its own headers and those
# of folders with a smaller number. The platform layer's folders form one
# layer and may include one another.
rank() {
  case "$1" in
    platform|platform/*) echo 0 ;;
    core|states) echo 1 ;;
    archive) echo 2 ;;
    tween|display) echo 3 ;;
    script|audio) echo 4 ;;
    render|settings) echo 5 ;;
    backlog|options) echo 6 ;;
    app) echo 7 ;;
    game) echo 8 ;;
    *) echo "" ;;
  esac
}

sources=$(git ls-files -- '*.h' '*.cpp' | grep -Ev '^(tests|bench|fuzz|tools|demo)/' || true)
declare -A home
for f in $sources; do
  case "$f" in *.h) home[$(basename "$f")]=$(dirname "$f") ;; esac
done

status=0
edges=""
for f in $sources; do
  from=$(dirname "$f")
  while IFS= read -r inc; do
    to=${home[$inc]:-}
    [ -n "$to" ] && [ "$to" != "$from" ] || continue
    edges+="$from -> $to"$'\n'
    if [ $check -eq 1 ] && [ "$f" != "app/main.cpp" ]; then
      rf=$(rank "$from"); rt=$(rank "$to")
      if [ -z "$rf" ] || [ -z "$rt" ]; then
        echo "unranked folder: $f includes $inc ($to)"; status=1
      elif [ "$rt" -gt "$rf" ] || { [ "$rt" -eq "$rf" ] && [ "${from%%/*}" != platform ]; }; then
        echo "climbs: $f includes $inc from $to"; status=1
      fi
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$f" | xargs -r -n1 basename)
  if [ $check -eq 1 ] && [ "${from%%/*}" != platform ]; then
    while IFS= read -r sys; do
      echo "system header outside platform/: $f includes <$sys>"; status=1
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<\(sys\/[^>]*\|unistd\.h\|fcntl\.h\|malloc\.h\|pthread\.h\)>.*/\1/p' "$f")
  fi
done
printf '%s' "$edges" | sort | uniq -c | sort -k2
exit $status
