#!/usr/bin/env bash
# Regenerates the gallery of the game's screens in docs/screens/: a new player's first
# session in English (played from what the window draws) and a walk through every menu
# screen and a duel in Arabic, each screen checked on the way. Runs under Xvfb with
# Mesa's software renderer, so the pictures are the same on every machine.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "screens.sh: xvfb-run is missing; bash scripts/setup.sh installs it" >&2
  exit 1
fi
[ "${1:-}" = "--no-build" ] || bash scripts/build.sh dustup
game="$PWD/build/app/dustup"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=docs/screens
mkdir -p "$out"
rm -f "$out"/*.png

# play LANGUAGE SCRIPT [OPTIONS...]: plays a script in a folder of its own and keeps its pictures.
play() {
  local language=$1 script=$2
  shift 2
  mkdir -p "$work/$language"
  (cd "$work/$language" &&
    LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s '-screen 0 1280x1024x24' \
      "$game" play --script "$OLDPWD/$script" --data data --content "$OLDPWD/content" "$@" >play.log 2>&1) || {
    echo "screens.sh: the $language walk stopped:" >&2
    tail -n 20 "$work/$language/play.log" >&2
    exit 1
  }
  for picture in "$work/$language"/*.png; do
    cp "$picture" "$out/$language-$(basename "$picture")"
  done
}

play en tests/app/play/scripts/first_session.play
play ar tests/app/play/scripts/arabic_walk.play --arabic
echo "screens.sh: $(ls "$out" | wc -l) pictures in $out/"
