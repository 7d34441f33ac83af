#!/usr/bin/env bash
# Builds and runs the test suite normally, the threaded parts' tests under
# ThreadSanitizer, the fuzzing targets (tools/fuzz.sh), then the whole suite
# under AddressSanitizer and UndefinedBehaviorSanitizer. The packages come
# from tools/setup.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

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

# The code with threads of its own also runs under ThreadSanitizer: the
# sound engine, the archive loader's inflating pool, the scene loader's
# page-faulting helper and the single-instance listener. Mesa's software
# renderer runs uninstrumented threads; its suppressions apply only to the
# tests that draw (tests/platform/window).
cmake -S . -B build/check-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVO_TSAN=ON -DORVO_BENCH=OFF
cmake --build build/check-tsan -j "$jobs" --target \
  audio_unit_tests audio_command_tests audio_down_tests audio_mix_tests audio_timing_tests \
  archive_tests script_tests instance_tests orvo orvo_pac
# The allocation-counting test has no threads and is not built here.
(cd build/check-tsan/tests/audio &&
  TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j "$jobs" --timeout 300 -E '^audio_limits_tests')
(cd build/check-tsan/tests/archive && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j "$jobs" --timeout 300)
TSAN_OPTIONS=halt_on_error=1 build/check-tsan/tests/script/script_tests
(cd build/check-tsan/tests/platform/window &&
  TSAN_OPTIONS="halt_on_error=1 suppressions=$root/tests/support/tsan-gl.supp" \
  ctest --output-on-failure -j "$jobs" --timeout 300 -R '^(SingleInstance\.|InstanceChild\.|instance_tests_x11$)')

# The readers of outside data under libFuzzer (clang): each target replays
# its seeds and every saved regression input, then fuzzes for 20 s. The
# per-input limit only catches hangs: the largest image the readers accept
# takes about a second under the sanitizers, several times that beside a
# machine's worth of other work.
FUZZ_BUILD=build/check-fuzz FUZZ_TIMEOUT=20 bash tools/fuzz.sh --ci 20

# Last, so that the run ends with the suite's summary.
ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  run_suite build/check-asan -DCMAKE_BUILD_TYPE=Debug -DORVO_SANITIZE=ON -DORVO_BENCH=OFF
