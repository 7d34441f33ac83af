#!/usr/bin/env bash
# The include check on small trees: each case is one file added to a tree
# that passes, and whether the check must then refuse it. Prints one line
# per case that went wrong, then the count, and fails when any did.
set -euo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# path | content | refused (1) or accepted (0)
cases=(
  "archive/A.cpp|#include <unistd.h>|1"
  "archive/A.cpp|#include <sys/mman.h>|1"
  "script/A.cpp|  #  include   <malloc.h>  // tuning|1"
  "core/A.h|#include <fcntl.h>|1"
  "game/A.cpp|#include <pthread.h>|1"
  "app/main.cpp|#include <sys/stat.h>|1"
  "archive/A.cpp|#include <cstdio>|0"
  "archive/A.cpp|#include <zlib.h>|0"
  "archive/A.cpp|// #include <unistd.h> is not needed|0"
  "platform/A.cpp|#include <sys/mman.h>|0"
  "platform/d3d9/A.cpp|#include <unistd.h>|0"
  "tests/archive/A.cpp|#include <unistd.h>|0"
  "bench/archive/A.cpp|#include <sys/wait.h>|0"
  "fuzz/A.cpp|#include <unistd.h>|0"
  "tools/pac/A.cpp|#include <fcntl.h>|0"
  "core/A.cpp|#include \"Low.h\"|1"
  "archive/A.cpp|#include \"Low.h\"|0"
)

fails=0
for c in "${cases[@]}"; do
  IFS='|' read -r path content refused <<<"$c"
  tree="$work/tree"
  rm -rf "$tree"
  mkdir -p "$tree/core" "$tree/archive"
  # A tree the check accepts: archive/ above core/.
  printf '#pragma once\n' >"$tree/archive/Low.h"
  printf '#include "Core.h"\n' >"$tree/archive/Low.cpp"
  printf '#pragma once\n' >"$tree/core/Core.h"
  mkdir -p "$tree/$(dirname "$path")"
  printf '%s\n' "$content" >"$tree/$path"
  git -C "$tree" init -q
  git -C "$tree" add -A
  if out=$(bash "$script" --check "$tree" 2>&1); then got=0; else got=1; fi
  if [ "$got" != "$refused" ]; then
    echo "wrong verdict for $path: '$content' (refused $got, expected $refused)"
    printf '%s\n' "$out"
    fails=$((fails + 1))
  elif [ "$refused" = 1 ] && [[ "$content" == *"<"* ]] && ! grep -q "system header outside platform/: $path" <<<"$out"; then
    echo "no reason named for $path: $out"
    fails=$((fails + 1))
  fi
done
echo "$(( ${#cases[@]} - fails )) passed, $fails failed"
[ "$fails" -eq 0 ]
