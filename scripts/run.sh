#!/usr/bin/env bash
# Builds the optimised program and starts the launcher, to be played: the settings dialog
# shows where a display exists, and the game runs until the player quits from the main menu
# or closes the window. Extra arguments go to the launcher. For a short look without playing,
# QRB09_EXIT_AFTER_FRAMES=600 ends it after that many frames and QRB09_SETUP_DIALOG=confirm
# confirms the stored settings without showing the dialog. Without a display it renders
# headless.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset run >/dev/null
cmake --build --preset run
exec ./build/run/bin/Launcher "$@"
