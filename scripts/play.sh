#!/usr/bin/env bash
# Sets up, builds the game (only the `dustup` executable) and runs it. Arguments go to
# `dustup`; without any it opens the game's window when a display is there, and plays the
# headless bot duel otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh dustup
if [ $# -eq 0 ]; then
  if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    status=0
    build/app/dustup play || status=$?
    [ "$status" -ne 3 ] && exit "$status"  # 3: no window could open
    echo "play.sh: no window could open; playing the headless duel instead" >&2
  fi
  set -- duel --vs-ai
fi
exec build/app/dustup "$@"
