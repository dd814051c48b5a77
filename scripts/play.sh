#!/usr/bin/env bash
# Sets up, builds the game (only the `dustup` executable) and runs it. Arguments go to
# `dustup`; without any it plays the default duel.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh dustup
if [ $# -eq 0 ]; then set -- duel --vs-ai; fi
exec build/app/dustup "$@"
