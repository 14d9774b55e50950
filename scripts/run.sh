#!/usr/bin/env bash
# Builds the optimised program and starts the launcher. Extra arguments go to the launcher.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset run >/dev/null
cmake --build --preset run
exec ./build/run/bin/Launcher "$@"
