#!/usr/bin/env bash
# The player's CPU on a still screen: starts the demo game under Xvfb, waits
# until the first block's text has been shown in full (its music playing),
# then prints the CPU the player used over the next seconds as a percentage
# of one core (all its threads: game, rasteriser, audio) and the load
# average at the end. Run by hand after building the player and the demo
# game (targets orvo and demo_game):
#
#   bash bench/idle/idle_cpu.sh [BUILD_DIR]      (default build/dev)
#
# GAME (a folder with the game's Txt.pac, Res.pac and ID.pac, default
# BUILD_DIR/demo; long_text_game.sh writes one with a long message),
# PLAYER (the player binary, default BUILD_DIR/app/orvo), SETTLE (seconds
# before measuring, default 8; on a busy machine the text takes longer to
# appear, and 20 is safer), SPAN (seconds measured, default 10), RUNS
# (how many starts, default 1) and SDL_AUDIODRIVER may be set in the
# environment. SDL_AUDIODRIVER=dummy (the default) mixes and drops the
# sound; SDL_AUDIODRIVER=disk hands it to a real sink that writes it to
# SDL_DISKAUDIOFILE (default /dev/null) in real time, as a sound card takes
# it; a driver that does not exist leaves the player silent. The first
# block's text pulses for one second in every five once it is complete; the
# figure includes it. The CPU is the player's own (user + system time), so
# other work on the machine changes it less than the wall clock; still,
# compare runs made at a similar load.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(cd "${1:-build/dev}" && pwd)
player=$(realpath "${PLAYER:-$build/app/orvo}")
settle=${SETTLE:-8}
span=${SPAN:-10}
runs=${RUNS:-1}
driver=${SDL_AUDIODRIVER:-dummy}
game=$(realpath "${GAME:-$build/demo}")
[[ -x $player && -f $game/Res.pac ]] || {
  echo "build the targets orvo and demo_game in $build first" >&2
  exit 1
}
cd "$game"
for ((run = 1; run <= runs; ++run)); do
  home=$(mktemp -d)
  # The settings of this run are thrown away with its per-user folder.
  LC_ALL=C.UTF-8 SDL_AUDIODRIVER=$driver SDL_DISKAUDIOFILE=${SDL_DISKAUDIOFILE:-/dev/null} \
    XDG_DATA_HOME=$home PLAYER=$player SETTLE=$settle SPAN=$span DRIVER=$driver \
    xvfb-run -a -s "-noreset -screen 0 1024x768x24" bash -c '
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
    load=$(cut -d" " -f1-3 /proc/loadavg)
    awk -v t="$((t1 - t0))" -v hz="$hz" -v a="$s0" -v b="$s1" -v d="$DRIVER" -v l="$load" \
      "BEGIN { printf \"idle CPU: %.1f %% of one core over %.1f s (audio %s, load %s)\\n\", 100 * t / hz / (b - a), b - a, d, l }"
  ' || { rm -rf "$home"; exit 1; }
  rm -rf "$home"
done
