#!/usr/bin/env bash
# Builds the player and the demo game, then plays the demo.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh
cmake -S . -B build/play -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVO_BENCH=OFF
cmake --build build/play --target orvo demo_game -j "$(nproc)"
cd build/play/demo
# The demo's text is UTF-8; a game made for a Japanese system would run under
# the user's own Japanese locale instead.
LC_ALL=C.UTF-8 exec ../app/orvo
