#!/usr/bin/env bash
# The player's CPU on a still screen: starts the demo game under Xvfb, waits
# until the first block's text has been shown in full, then prints the CPU
# the player used over the next seconds as a percentage of one core (all its
# threads: game, rasteriser, audio). Run by hand after building the player
# and the demo game (targets orvo and demo_game):
#
#   bash bench/idle/idle_cpu.sh [BUILD_DIR]      (default build/dev)
#
# PLAYER (the player binary, default BUILD_DIR/app/orvo), SETTLE (seconds
# before measuring, default 8), SPAN (seconds measured, default 10) and
# SDL_AUDIODRIVER (default dummy: mixed, then dropped; a driver that does not
# exist leaves the player silent) may be set in the environment. The first block's text pulses
# for one second in every five once it is complete; the figure includes it.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(cd "${1:-build/dev}" && pwd)
player=$(realpath "${PLAYER:-$build/app/orvo}")
settle=${SETTLE:-8}
span=${SPAN:-10}
[[ -x $player && -f $build/demo/Res.pac ]] || {
  echo "build the targets orvo and demo_game in $build first" >&2
  exit 1
}
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
cd "$build/demo"
# The sound goes nowhere but is still mixed; the settings of this run are
# thrown away with its per-user folder.
LC_ALL=C.UTF-8 SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} XDG_DATA_HOME=$home PLAYER=$player SETTLE=$settle SPAN=$span \
  xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  "$PLAYER" &
  pid=$!
  ticks() { awk "{print \$14 + \$15}" "/proc/$pid/stat"; }
  sleep "$SETTLE"
  kill -0 "$pid" 2>/dev/null || { echo "the player ended early" >&2; exit 1; }
  t0=$(ticks); s0=$(date +%s.%N)
  sleep "$SPAN"
  t1=$(ticks); s1=$(date +%s.%N)
  kill "$pid"; wait "$pid" 2>/dev/null || true
  hz=$(getconf CLK_TCK)
  awk -v t="$((t1 - t0))" -v hz="$hz" -v a="$s0" -v b="$s1" \
    "BEGIN { printf \"idle CPU: %.1f %% of one core over %.1f s\\n\", 100 * t / hz / (b - a), b - a }"
'
