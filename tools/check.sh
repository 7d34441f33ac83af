#!/usr/bin/env bash
# Builds and runs the test suite normally, the sound tests under
# ThreadSanitizer, and the whole suite under AddressSanitizer and
# UndefinedBehaviorSanitizer. The packages come from tools/setup.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
export SDL_VIDEODRIVER=offscreen
export SDL_AUDIODRIVER=dummy

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 300)
}

run_suite build/check -DCMAKE_BUILD_TYPE=RelWithDebInfo

# The sound engine, the archive reader and the scene loader run threads of
# their own: their tests also run under ThreadSanitizer.
cmake -S . -B build/check-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVO_TSAN=ON -DORVO_BENCH=OFF
cmake --build build/check-tsan -j "$jobs" --target \
  audio_unit_tests audio_command_tests audio_down_tests audio_mix_tests audio_timing_tests archive_tests script_tests
(cd build/check-tsan/tests/audio && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j "$jobs" --timeout 300)
TSAN_OPTIONS=halt_on_error=1 build/check-tsan/tests/archive/archive_tests
TSAN_OPTIONS=halt_on_error=1 build/check-tsan/tests/script/script_tests

ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  run_suite build/check-asan -DCMAKE_BUILD_TYPE=Debug -DORVO_SANITIZE=ON -DORVO_BENCH=OFF
