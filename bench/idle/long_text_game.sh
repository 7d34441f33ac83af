#!/usr/bin/env bash
# Writes a game whose first block shows one long message at once, for
# measuring a still screen against the length of its text with idle_cpu.sh:
#
#   bash bench/idle/long_text_game.sh BUILD_DIR OUT_DIR CHARS
#   GAME=OUT_DIR bash bench/idle/idle_cpu.sh BUILD_DIR
#
# The pictures, sounds and effects are the demo's (Res.pac and ID.pac of
# BUILD_DIR/demo); the script is one block over the demo's background and
# message window with CHARS characters of words in rows of 100 in a 12 pixel
# font, and a text delay of 0 so that the whole text is there at once.
set -euo pipefail
cd "$(dirname "$0")/../.."
[[ $# -eq 3 ]] || {
  echo "usage: $0 BUILD_DIR OUT_DIR CHARS" >&2
  exit 2
}
build=$(cd "$1" && pwd)
out=$2
chars=$3
pac=$build/tools/pac/orvo_pac
[[ -x $pac && -f $build/demo/Res.pac && -f $build/demo/ID.pac ]] || {
  echo "build the targets orvo_pac and demo_game in $build first" >&2
  exit 1
}
mkdir -p "$out"
txt=$(mktemp -d)
trap 'rm -rf "$txt"' EXIT
cp demo/Txt/id.txt "$txt/"
# Title, screen, font height 12, white text, 100 a row, text and name
# offsets, transition, backlog page, window image, text delay 0, auto wait,
# start label, speaker pattern.
printf '%s\n' OrvoLongText 800 600 12 FFFFFFFF 100 24 40 24 20 500 5 window.png 0 3000 start \
  '【(.+?)】(.*)' >"$txt/config.txt"
printf '%s\n' main.txt >"$txt/scene.txt"
{
  printf '{-2 1 0 -1 -1 start 0\n\timg 0 0 bg01.png\n\timg 20 424 window.png\n'
  # Rows of 100: twenty words of four letters and a blank each.
  left=$chars
  while ((left > 0)); do
    n=$((left < 100 ? left : 100))
    line=$(printf 'word %.0s' $(seq 20))
    printf '\tmsg %s\n' "${line:0:n}"
    left=$((left - n))
  done
  printf '\tsnd bgm01.xwma 1 0\n}\n'
} >"$txt/main.txt"
# The player reads its text files with CRLF line ends.
for f in "$txt"/*.txt; do sed -i 's/\r\?$/\r/' "$f"; done
"$pac" "$out/Txt.pac" Txt "$txt"
cp "$build/demo/Res.pac" "$build/demo/ID.pac" "$out/"
