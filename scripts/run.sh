#!/usr/bin/env bash
# Builds the optimised program and starts the launcher. Extra arguments go to the launcher.
# The game runs QRB09_EXIT_AFTER_FRAMES frames (600 unless set; set it empty to run until
# the window is closed or the program is interrupted). Without a display it renders headless.
# The settings dialog confirms the stored settings by itself (QRB09_SETUP_DIALOG=confirm
# unless set; set it empty to see the dialog where a display exists).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset run >/dev/null
cmake --build --preset run
export QRB09_EXIT_AFTER_FRAMES="${QRB09_EXIT_AFTER_FRAMES-600}"
export QRB09_SETUP_DIALOG="${QRB09_SETUP_DIALOG-confirm}"
exec ./build/run/bin/Launcher "$@"
