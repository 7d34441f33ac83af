#!/usr/bin/env bash
# Fuzzing the readers of outside data (fuzz/).
#
#   tools/fuzz.sh TARGET SECONDS [LIBFUZZER_OPTION...]
#       Fuzzes one target for SECONDS, keeping what it learns in
#       build/fuzz/fuzz/work/TARGET between runs. FUZZ_FORK=N runs N
#       workers (libFuzzer's fork mode); FUZZ_KEEP_GOING=1 goes on after a
#       crash, hang or exhausted memory instead of stopping at the first.
#       Each one is written below build/fuzz/fuzz/artifacts/TARGET/: copy it
#       to fuzz/regressions/TARGET/ once the fault is fixed.
#   tools/fuzz.sh --ci SECONDS
#       What CI runs: every target replays its seeds and every saved
#       regression input, then fuzzes for SECONDS from a fresh work folder.
#       Any failure fails the run.
#   tools/fuzz.sh --list
#
# FUZZ_BUILD names the build folder (default build/fuzz); it is configured
# with clang when missing. FUZZ_TIMEOUT is the slowest input allowed, in
# seconds (default 1); FUZZ_JOBS the build's parallelism; FUZZ_NO_BUILD=1
# runs what is built without building first.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${FUZZ_BUILD:-build/fuzz}
timeout=${FUZZ_TIMEOUT:-1}
jobs=${FUZZ_JOBS:-$(nproc)}
# No input may make a reader ask for more than 1 GiB at once.
limits=(-malloc_limit_mb=1024 -rss_limit_mb=2560)

configure() {
  if [ ! -f "$build/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVO_FUZZ=ON \
      ${FUZZ_CMAKE_ARGS:-}
  fi
}

targets() { cat "$build/fuzz/targets.txt"; }

regressions() {
  local dir=fuzz/regressions/$1
  [ -d "$dir" ] || return 0
  find "$dir" -type f ! -name '*.md' ! -name '.*' | sort
}

# Seeds and regressions, each input once; a failing input fails the target.
replay() {
  local t=$1 bin=$build/fuzz/$1
  local -a files
  mapfile -t files < <(regressions "$t")
  echo "== $t: replaying $(find "$build/fuzz/corpus/$t" -type f | wc -l) seeds and ${#files[@]} regressions"
  "$bin" "${limits[@]}" -timeout=$((timeout * 10)) -runs=0 "$build/fuzz/corpus/$t"
  if [ ${#files[@]} -gt 0 ]; then
    "$bin" "${limits[@]}" -timeout=$((timeout * 10)) "${files[@]}"
  fi
}

run() {
  local t=$1 seconds=$2 work=$3; shift 3
  local artifacts=$build/fuzz/artifacts/$t
  mkdir -p "$work" "$artifacts"
  local -a fork=()
  if [ -n "${FUZZ_KEEP_GOING:-}" ]; then
    fork=(-fork="${FUZZ_FORK:-1}" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
  elif [ -n "${FUZZ_FORK:-}" ]; then
    fork=(-fork="$FUZZ_FORK")
  fi
  local -a extra=()
  [ -d "fuzz/regressions/$t" ] && extra=("fuzz/regressions/$t")
  echo "== $t: fuzzing for ${seconds}s"
  "$build/fuzz/$t" "${limits[@]}" -timeout="$timeout" -max_total_time="$seconds" -print_final_stats=1 \
    -dict="fuzz/dict/$t.dict" -artifact_prefix="$artifacts/" "${fork[@]}" "$@" \
    "$work" "$build/fuzz/corpus/$t" "${extra[@]}"
}

case "${1:-}" in
  --list)
    configure
    targets
    ;;
  --ci)
    seconds=${2:?usage: tools/fuzz.sh --ci SECONDS}
    configure
    cmake --build "$build" -j "$jobs"
    for t in $(targets); do replay "$t"; done
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    for t in $(targets); do run "$t" "$seconds" "$scratch/$t"; done
    ;;
  ""|-*)
    sed -n '2,20p' "$0"
    exit 2
    ;;
  *)
    t=$1
    seconds=${2:?usage: tools/fuzz.sh TARGET SECONDS}
    shift 2
    configure
    [ -n "${FUZZ_NO_BUILD:-}" ] || cmake --build "$build" -j "$jobs" --target "$t"
    run "$t" "$seconds" "$build/fuzz/work/$t" "$@"
    ;;
esac
