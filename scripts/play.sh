#!/usr/bin/env bash
# Sets up, builds and runs the game's main job. Arguments go to `dustup`;
# without any it plays the default duel.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
if [ $# -eq 0 ]; then set -- duel --vs-ai; fi
exec build/app/dustup "$@"
