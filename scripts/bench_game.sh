#!/usr/bin/env bash
# The whole game's frame rate in a race: the built launcher plays a quick race
# from the menus (26 computer riders, three laps of the test ring, the
# player's throttle held), headless, and prints the frames drawn per wall
# second from the green light to the flag (update and render threads, the
# menus' HUD and the race world drawn) and the race's simulated seconds per
# wall second, then the render side's work per frame over the race (draw
# calls, primitives, render-target switches, clears, viewport-wide quads -
# every full-screen pass is one, a sprite in a full viewport too - and their
# pixels, fragment-shader invocations where the driver counts them), for the whole frame and per section of the render pipeline
# ("Race/Bloom": the race scene's bloom; "other" is work outside every
# section). The frame rate is a measure, not a test: run it on a quiet
# machine; the work figures do not depend on the machine.
#   scripts/bench_game.sh [BIN]   BIN: the folder of the built launcher
#                                 (default build/run/bin, the optimised build)
# RIDERS (0-26, default 26) and DISTANCE (per cent of the full race, default
# 60: three laps of the test ring) change the race, RESOLUTION (default
# 1280x720) the size drawn; FRAME_STATS (default 30) counts fragments on
# every Nth frame (counting waits for the GPU), 0 leaves the work figures out.
# EFFECTS_OFF (comma-separated: fog, dof, wet, bloom, shadows, particles,
# blur, hires) switches graphics options off as the settings dialog stores
# them, to see what each costs.
# SEED (default 20091) fixes the race's random draws (QRB09_RACE_SEED: the
# grid and the computer riders' choices), so runs of one build race alike;
# SEED=clock leaves them to the clock as in play. The riders still follow
# the wall clock's frame times, so runs differ a little all the same.
# CPU_TIME=1 also prints the process's CPU time per frame from the green
# light to the flag (all threads, user and system apart): a figure that
# depends far less on the machine's load than the frame rate does; with
# LP_NUM_THREADS=0 the rasteriser works in the drawing thread and the
# figure holds all of it.
set -euo pipefail
cd "$(dirname "$0")/.."
bin="$(cd "${1:-build/run/bin}" && pwd)"
riders="${RIDERS:-26}"
distance="${DISTANCE:-60}"
resolution="${RESOLUTION:-1280x720}"
seed="${SEED:-20091}"
if [ "$seed" != clock ] && ! [[ "$seed" =~ ^-?[0-9]+$ ]]; then
  echo "bench_game: SEED is a whole number or clock" >&2
  exit 2
fi
if ! [[ "$resolution" =~ ^([0-9]+)x([0-9]+)$ ]]; then
  echo "bench_game: RESOLUTION is WIDTHxHEIGHT, such as 1280x720" >&2
  exit 2
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The stored settings the game starts with (headless, the stored resolution
# is the one drawn).
mkdir -p "$work/data/Tavrigo/QRB09"
printf '[Video Configuration]\nWidth=%s\nHeight=%s\n' "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}" \
  > "$work/data/Tavrigo/QRB09/Config.ini"
# The settings dialog's record: nine switch words (fog, depth of field, wet
# effects, bloom, dynamic shadows, particles, motion blur, reserved,
# high-resolution textures), then three empty account fields of 52 bytes.
if [ -n "${EFFECTS_OFF:-}" ]; then
  python3 - "$work/data/Tavrigo/QRB09/Settings.dat" "$EFFECTS_OFF" <<'PY'
import struct, sys
names = ["fog", "dof", "wet", "bloom", "shadows", "particles", "blur", "reserved", "hires"]
words = [1] * 9
for name in filter(None, sys.argv[2].split(",")):
    if name not in names or name == "reserved":
        sys.exit("bench_game: EFFECTS_OFF names " + ", ".join(n for n in names if n != "reserved"))
    words[names.index(name)] = 0
with open(sys.argv[1], "wb") as f:
    f.write(struct.pack("<9I", *words) + bytes(156))
PY
fi
cat > "$work/script.txt" <<EOF
- 0 deadline 900
Menu\\start_page_pc.mwf 60 key RETURN
Menu\\dialog_1btn.mwf 10 key RETURN
Menu\\main_menu.mwf 0 opponents $riders
Menu\\main_menu.mwf 0 distance $distance
Menu\\main_menu.mwf 90 key DOWN
Menu\\main_menu.mwf 2 key RETURN
Menu\\single_player.mwf 10 key RETURN
Menu\\quickrace.mwf 60 key DOWN
Menu\\quickrace.mwf 2 key DOWN
Menu\\quickrace.mwf 2 key DOWN
Menu\\quickrace.mwf 2 key RETURN
Menu\\track_sel.mwf 10 key RIGHT
Menu\\track_sel.mwf 40 key RIGHT
Menu\\track_sel.mwf 60 key RETURN
Menu\\quickrace.mwf 20 key UP
Menu\\quickrace.mwf 20 key UP
Menu\\quickrace.mwf 20 key UP
Menu\\quickrace.mwf 30 key RETURN
state:Game 60 hold RETURN 30
race:7 0 hold UP 100000
race:7 0 race
race:8 0 race
- 0 quit
EOF
log="$work/log.txt"
: > "$log"
seeding=(-u QRB09_RACE_SEED)
[ "$seed" = clock ] || seeding=(QRB09_RACE_SEED="$seed")
(cd "$bin" && exec env -u QRB09_SETUP_DIALOG "${seeding[@]}" QRB09_MENU_SCRIPT="$work/script.txt" \
  XDG_DATA_HOME="$work/data" QRB09_EXIT_AFTER_FRAMES=10000000 QRB09_FRAME_STATS="${FRAME_STATS:-30}" \
  SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" ./Launcher) 2>> "$log" &
game=$!
# The process's CPU clock ticks (user, system) as each race step's frame
# count is logged: the log is followed as it grows, and the game's /proc
# entry read the moment the line shows.
if [ "${CPU_TIME:-0}" != 0 ]; then
  tail -n +1 -F --pid="$game" "$log" 2> /dev/null | while IFS= read -r line; do
    case "$line" in
      *"menu script: frames "*)
        stat="$(cat "/proc/$game/stat" 2> /dev/null)" || break
        read -r -a fields <<< "${stat##*) }"
        echo "${fields[11]} ${fields[12]}" >> "$work/cpu.txt"
        ;;
    esac
  done &
  follower=$!
fi
wait "$game" || true
[ -z "${follower:-}" ] || wait "$follower" || true
if grep -q "menu script: gave up" "$log"; then
  grep "menu script: gave up" "$log" >&2
  exit 1
fi
# Two race steps: at the green light and at the flag.
mapfile -t frames < <(grep -o "menu script: frames [0-9]* drawn, [0-9.]* s" "$log" | awk '{print $4, $6}')
mapfile -t clocks < <(grep -o "menu script: race state [78], clock [0-9.]* s, [0-9]* laps, [0-9]* bikes" "$log" |
  awk '{print $7, $9, $11}')
if [ "${#frames[@]}" -lt 2 ] || [ "${#clocks[@]}" -lt 2 ]; then
  echo "bench_game: the race did not run to the flag; see the log:" >&2
  tail -20 "$log" >&2
  exit 1
fi
read -r f0 w0 <<< "${frames[0]}"
read -r f1 w1 <<< "${frames[1]}"
read -r c0 laps bikes <<< "${clocks[0]}"
read -r c1 _ _ <<< "${clocks[1]}"
awk -v f0="$f0" -v f1="$f1" -v w0="$w0" -v w1="$w1" -v c0="$c0" -v c1="$c1" -v laps="$laps" -v bikes="$bikes" \
  -v cores="$(nproc)" 'BEGIN {
    printf "race of %d bikes, %d laps: %.1f s raced in %.1f s of wall time on %d cores\n", bikes, laps, c1 - c0, w1 - w0, cores
    printf "frames per second (whole game): %.1f\n", (f1 - f0) / (w1 - w0)
    printf "simulated seconds per wall second: %.2f\n", (c1 - c0) / (w1 - w0)
  }'
if [ "${CPU_TIME:-0}" != 0 ]; then
  mapfile -t ticks < "$work/cpu.txt" 2> /dev/null || ticks=()
  if [ "${#ticks[@]}" -lt 2 ]; then
    echo "bench_game: the CPU time was not read at both race steps" >&2
    exit 1
  fi
  read -r u0 s0 <<< "${ticks[0]}"
  read -r u1 s1 <<< "${ticks[1]}"
  awk -v f="$((f1 - f0))" -v u="$((u1 - u0))" -v s="$((s1 - s0))" -v hz="$(getconf CLK_TCK)" \
    -v lp="${LP_NUM_THREADS:-unset}" 'BEGIN {
    printf "CPU time per frame (LP_NUM_THREADS=%s): %.2f ms user, %.2f ms system\n", lp, 1000 * u / hz / f, 1000 * s / hz / f
  }'
fi
# The work per frame from the green light to the flag: the lines the flag's
# race step printed.
if [ "${FRAME_STATS:-30}" != 0 ]; then
  echo "work per frame at ${resolution} (fragments on every ${FRAME_STATS:-30}th frame):"
  awk '/menu script: race state 8/ { flag = 1 } flag && /menu script: work per frame/ {
    sub(/.*menu script: work per frame /, "  "); print }' "$log"
fi
