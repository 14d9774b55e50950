#!/bin/bash
# Two copies of the game race each other online through the menus, each
# started as the player starts it (the Launcher, headless), each with its
# own data folder: settings whose profile carries its account and the
# OnlineService.ini the stand-in service wrote.
#   online_launcher_test.sh LAUNCHER STANDIN GAMESETTINGS WORK [LOSS] [MODE]
# LOSS (a share, 0.05 for 5 %) makes both copies drop that share of the
# datagrams they send (the platform's test loss setting): the same run,
# with lost packets on the way.
# MODE "championship" plays an online championship of two one-lap races
# in place of the quick race (below the quick race's description).
# Both log in from the main menu with the accounts of their settings; the
# host creates a match (one lap of the test ring) and waits in the lobby;
# the guest quick-matches into it; both see both riders and the match's
# set-up; both get ready and the lobby countdown starts the race. Each
# copy builds the online race from the match and races the lap to the
# flag: the host's rider on the player's held throttle, the guest's on the
# race's autopilot.
# Both see the online results, which send them back to the lobby (by
# themselves; in the lossy run each confirms them once final); the guest
# leaves the match, then the host; both go back through the online menus
# to the main menu and quit there (code 0). The race is rated: the
# stand-in's tables hold both riders' new ratings.
# The championship: the host creates a championship of two races (the
# test ring, then the lake circuit, one lap each, cloudy, no qualifying),
# the guest quick-matches into it; the lobby countdown starts each race,
# both ride out of the pit box and race on the autopilot; after each race
# both see the results and the championship's standings (both riders with
# their points). Both copies race each race on the track and in the
# weather of the host's match, each race opened by the overlay's pit
# countdown; the host's overlay tells the guest's join, and after the
# second race its leave, before the host leaves too; both quit.
# The copies wait on each other's signs (menu-script "file:" pages). Every
# wait has a deadline. Both log the race's start exchange and the pages
# that take input, so that a failed run says where each copy stood.
# Prints "LAUNCHER TEST SKIPPED" when the stand-in or the headless display
# cannot start.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/../../tools/onlinestandin/standin_ratings.sh"
launcher=$(readlink -f "$1")
standin=$(readlink -f "$2")
gamesettings=$(readlink -f "$3")
work=$(readlink -f "$4")
program_dir=$(dirname "$launcher")
limit=${ONLINE_LAUNCHER_LIMIT:-1500}
loss=${5:-0}
mode=${6:-quick}
sp=0
hp=0
gp=0
cleanup() {
  [ "$hp" != 0 ] && kill "$hp" 2>/dev/null
  [ "$gp" != 0 ] && kill "$gp" 2>/dev/null
  [ "$sp" != 0 ] && kill "$sp" 2>/dev/null
  exec 3>&- 2>/dev/null
}
trap cleanup EXIT
trap "exit 1" TERM INT
show() {
  for f in service host guest; do echo "--- $f"; cat "$work/$f.txt" 2>/dev/null; done
}
fail() {
  show
  echo "FAIL: $*"
  exit 1
}
skip() {
  show
  echo "LAUNCHER TEST SKIPPED: $*"
  exit 0
}

# The championship: the host chose its tracks; each copy raced two races
# to the flag, on the host's tracks in their order and in the match's
# weather, saw each race's results and the standings after it, went back
# to the lobby after the first and out of the match after the second.
standings() {
  awk '/menu script: texts of /{on = /mp_stats_champ_result/} on && /menu script: text /' "$1"
}
# The points the standings list in all, at each visit.
standings_points() {
  awk '/menu script: texts of /{if (on) printf "%d ", sum; on = /mp_stats_champ_result/; sum = 0}
    on && /menu script: text TXT_total: [0-9]+$/{sum += $NF} END{if (on) printf "%d ", sum}' "$1"
}
check_championship() {
  grep -q "qrb2009: state ChampTrackSelPage" "$work/host.txt" || fail "the host never chose the championship's tracks"
  # The host's Start began the first race once both were ready, unless on
  # a slow machine the countdown came first and its lobby steps gave way to
  # it; the countdown, restarted once both are back, began the second.
  if ! grep -q "menu script: skipped" "$work/host.txt"; then
    starts=$(grep -c "menu script: click PCBTN_CONFIRM on Menu.mp_wroom_std.mwf" "$work/host.txt")
    [ "$starts" = 2 ] || fail "the host pressed Ready and Start $starts times in the lobby, not once each"
    countdowns=$(grep -c "lobby countdown over, starting the race" "$work/host.txt")
    [ "$countdowns" = 1 ] || fail "the countdown started $countdowns races, not the second alone"
  fi
  # The host's overlay told the guest's coming and going.
  for what in "Joined the race" "Left the race"; do
    grep -q "online: overlay [A-Za-z_]* shows: Guest: $what" "$work/host.txt" ||
      fail "the host's overlay never showed: Guest: $what"
  done
  for who in host guest; do
    tracks=$(grep -o "menu script: race state 8, clock [0-9.]* s, 1 laps, 2 bikes, 0 computer riders, track [a-z_]*" \
      "$work/$who.txt" | sed 's/.* track //' | tr '\n' ' ')
    [ "$tracks" = "map_testring map_lagonero " ] || fail "the $who's races at the flag: ${tracks:-none}"
    weathers=$(grep -A1 "menu script: race state 8, clock" "$work/$who.txt" |
      grep -o "menu script: race weather [0-9]*" | sed 's/.* //' | tr '\n' ' ')
    [ "$weathers" = "2 2 " ] || fail "the $who's races were not cloudy: ${weathers:-no weather}"
    # Once the winner is in, the other rider finishes at the next line: a
    # rider out of the box later may cross it before its lap is done.
    finished=$(grep -c "menu script: race bike [01] (player): .*[01] laps, place [12], finished" "$work/$who.txt")
    [ "$finished" = 2 ] || fail "the $who's rider finished $finished races, not 2"
    # The standings after each race list both riders, each with points.
    visits=$(grep -c "menu script: texts of Menu.mp_stats_champ_result.mwf" "$work/$who.txt")
    [ "$visits" = 2 ] || fail "the $who saw the standings $visits times, not after each race"
    for nick in Hostess Guest; do
      standings "$work/$who.txt" | grep -q "$nick" || fail "the $who's standings lack $nick"
    done
    standings "$work/$who.txt" | grep -q "#UNDEF#" && fail "the $who's standings show an undefined text"
    # Two riders to the flag: 25 and 20 points a race.
    points=$(standings_points "$work/$who.txt")
    [ "$points" = "45 90 " ] || fail "the $who's standings' points in all after each race: ${points:-none}"
    # Each race opened in the pit box with the championship's countdown.
    countdowns=$(grep -c "online: OLOverprint: the pit countdown of 60 s runs" "$work/$who.txt")
    [ "$countdowns" = 2 ] || fail "the $who's overlay ran the pit countdown $countdowns times, not in each race"
    grep "menu script: cannot click" "$work/$who.txt" && fail "the $who's script clicked a button that did not answer"
    # The way: results and standings twice, the lobby between the races,
    # the game-mode page after the last, then the main menu and the quit.
    way=$(sed -n '/qrb2009: state Game$/,$p' "$work/$who.txt" |
      grep -o "texts of Menu.race_result_mp_qr.mwf\|texts of Menu.mp_stats_champ_result.mwf\|qrb2009: state \(LobbyPage\|GameModeSelectionPage\|ZMainPage\)$\|menu script: quit" |
      sed -e 's/.*Menu.//' -e 's/.* //' | uniq | tr '\n' ' ')
    [ "$way" = "race_result_mp_qr.mwf mp_stats_champ_result.mwf LobbyPage race_result_mp_qr.mwf mp_stats_champ_result.mwf GameModeSelectionPage ZMainPage quit " ] ||
      fail "the $who's way through the championship: $way"
  done
}

rm -rf "$work"
mkdir -p "$work/svc" "$work/signs" "$work/host/data/Tavrigo/QRB09" "$work/guest/data/Tavrigo/QRB09" ||
  fail "no scratch folder"
# The accounts' passwords go through standard input only.
echo "host password" | "$standin" --state "$work/svc" --add-account Hostess hostess@example.org >/dev/null 2>&1 ||
  skip "the stand-in service cannot start"
echo "guest password" | "$standin" --state "$work/svc" --add-account Guest guest@example.org >/dev/null 2>&1 ||
  skip "the stand-in service cannot start"
# The service serves until its standard input closes.
mkfifo "$work/keep" || fail "no fifo"
"$standin" --state "$work/svc" --write-settings "$work/ols.ini" --serve <"$work/keep" >"$work/service.txt" 2>&1 &
sp=$!
exec 3>"$work/keep"
deadline=$((SECONDS + 30))
while ! grep -q "server list on port" "$work/service.txt" 2>/dev/null && [ $SECONDS -lt $deadline ]; do
  kill -0 "$sp" 2>/dev/null || break
  sleep 0.1
done
grep -q "server list on port" "$work/service.txt" 2>/dev/null || skip "the stand-in service did not start serving"
[ -s "$work/ols.ini" ] || fail "the service wrote no settings"

# Each copy: the service's settings with a free game port (two copies on
# one machine), the game's 20 s lobby countdown (the copies sit through
# it in the quick race and before the championship's second race; after
# the race the guest must leave before the restarted countdown starts
# another: its way out is some twenty frames, and at 320 x 240 a loaded
# machine draws the menus at tens of frames a second) and a peer time-out
# of a minute (two
# software-rendered copies on a loaded machine may each take longer than
# the game's 9 s over one frame, silent all the while), and its account in
# the settings record. Both draw at 320 x 240 (headless, the stored size
# is kept as it is): the run checks pages, texts and logs, no picture, and
# software rendering spends most of its time per pixel.
for who in host guest; do
  folder="$work/$who/data/Tavrigo/QRB09"
  { cat "$work/ols.ini"; printf '\n[Game]\nPort = 0\nLobbyCountdown = 20\nPeerTimeout = 60\n'; } >"$folder/OnlineService.ini"
  printf '%s\n' "[Language]" "LanguageID=9" "[Video Configuration]" "DeviceID=0" "WideScreen=1" "Windowed=0" \
    "VSync=1" "MultisampleQuality=0" "Width=320" "Height=240" "RefreshRate=0" "[Audio Configuration]" \
    "DeviceID=0" "Voices=64" "Mute=0" "Speakers=Stereo" >"$folder/Config.ini"
done
echo "host password" | "$gamesettings" --account Hostess hostess@example.org \
  "$work/host/data/Tavrigo/QRB09/Settings.dat" || fail "no host settings"
echo "guest password" | "$gamesettings" --account Guest guest@example.org \
  "$work/guest/data/Tavrigo/QRB09/Settings.dat" || fail "no guest settings"

signs=$work/signs
# The way in, alike for both: the start page, the autosave notice, the
# main menu's second entry (online), whose login ends on the online
# game-mode page.
common="Menu\\start_page_pc.mwf 60 key RETURN
Menu\\dialog_1btn.mwf 10 key RETURN
Menu\\main_menu.mwf 90 key DOWN
Menu\\main_menu.mwf 10 key RIGHT
Menu\\main_menu.mwf 20 texts
Menu\\main_menu.mwf 2 key RETURN
Menu\\mp_gamemode_sel.mwf 60 texts
"
# After the flag, alike for both: the online results, which leave by
# themselves once final (25 s later). The lossy run does not sit through
# that: each copy presses Confirm once the results are final, as a player
# does (the click waits for the button, which shows then).
results="Menu\\race_result_mp_qr.mwf 30 texts"
if [ "$loss" != 0 ]; then
  results="$results
Menu\\race_result_mp_qr.mwf 2 click PCBTN_CONFIRM"
fi
# Leaving the lobby: Back, and Yes in the dialog that asks.
leave="Menu\\mp_wroom_std.mwf 2 click PCBTN_BACK
Menu\\dialog_2btn.mwf 10 texts
Menu\\dialog_2btn.mwf 2 click BTN_1"
# From the action menu back to the main menu (the game-mode page's Back
# autosaves), where the copy quits.
menus="Menu\\ol_menu.mwf 10 click PCBTN_BACK
Menu\\mp_gamemode_sel.mwf 10 click PCBTN_BACK
Menu\\main_menu.mwf 10 texts
Menu\\main_menu.mwf 2 quit"
# One championship race, alike for both: out of the pit box onto the
# track, the lap on the autopilot, the results (final at once) and on to
# the championship's standings, whose confirm leads back to the lobby or,
# after the last race, out of the match.
champrace="state:BoxAPause 30 key RETURN
race:7 0 autopilot
race:8 0 race
Menu\\race_result_mp_qr.mwf 30 texts
Menu\\race_result_mp_qr.mwf 2 click PCBTN_CONFIRM
Menu\\mp_stats_champ_result.mwf 10 texts"
# In the lobby each copy gets ready and the host sees the guest ready. In
# the run without loss the countdown (20 s from the guest's join) starts
# the race by itself: nobody presses Start. The lossy run and the
# championship's first race do not sit through it: the host presses Start
# once the guest is ready (the click waits for the button to show). On a slow machine the countdown may still
# come first, and those steps ("?") give way to it.
start=""
if [ "$mode" = championship ] || [ "$loss" != 0 ]; then
  start="?Menu\\mp_wroom_std.mwf 2 click PCBTN_CONFIRM"
fi
if [ "$mode" = quick ]; then
cat >"$work/host.script" <<EOF
$common
# A quick race: the third action creates a match. Down to the track (Right
# three times from "Free" to the test ring), down to the laps (Left four
# times from five to one), then Confirm: the lobby.
Menu\\mp_gamemode_sel.mwf 2 key RETURN
Menu\\ol_menu.mwf 30 texts
Menu\\ol_menu.mwf 2 key DOWN
Menu\\ol_menu.mwf 10 key DOWN
Menu\\ol_menu.mwf 10 key RETURN
Menu\\mp_free_creates.mwf 30 key DOWN
Menu\\mp_free_creates.mwf 10 key RIGHT
Menu\\mp_free_creates.mwf 10 key RIGHT
Menu\\mp_free_creates.mwf 10 key RIGHT
Menu\\mp_free_creates.mwf 10 key DOWN
Menu\\mp_free_creates.mwf 10 key LEFT
Menu\\mp_free_creates.mwf 10 key LEFT
Menu\\mp_free_creates.mwf 10 key LEFT
Menu\\mp_free_creates.mwf 10 key LEFT
Menu\\mp_free_creates.mwf 10 key DOWN
Menu\\mp_free_creates.mwf 10 key RIGHT
Menu\\mp_free_creates.mwf 10 key RIGHT
Menu\\mp_free_creates.mwf 10 texts
Menu\\mp_free_creates.mwf 2 click PCBTN_CONFIRM
# In the lobby: the guest is told; once it is in, the host gets ready and
# waits for the guest's ready and the countdown.
Menu\\mp_wroom_std.mwf 10 sign $signs/host.lobby
?file:$signs/guest.lobby 2 texts
?Menu\\mp_wroom_std.mwf 2 texts
?Menu\\mp_wroom_std.mwf 2 click PCBTN_CONFIRM
?file:$signs/guest.ready 2 texts
?Menu\\mp_wroom_std.mwf 10 texts
$start
# From the green light the throttle stays open (the match's style keeps
# the bike on the line and the gearbox automatic); after the flag, the
# results, then the lobby again.
state:Game 30 race
race:7 0 hold UP 100000
race:8 0 race
$results
# Back in the lobby. Once the guest has left, the host leaves too: the
# match and the create page, to the action menu and on to the main menu.
Menu\\mp_wroom_std.mwf 5 texts
Menu\\mp_wroom_std.mwf 2 sign $signs/host.back
file:$signs/guest.left 2 sign $signs/host.leaving
$leave
Menu\\mp_free_creates.mwf 10 click PCBTN_BACK
$menus
EOF
cat >"$work/guest.script" <<EOF
$common
# Once the host's match is listed, a quick match finds it: the lobby, with
# the host's match (test ring, one lap).
Menu\\mp_gamemode_sel.mwf 2 key RETURN
Menu\\ol_menu.mwf 30 texts
file:$signs/host.lobby 10 key RETURN
Menu\\mp_wroom_std.mwf 10 texts
?Menu\\mp_wroom_std.mwf 2 sign $signs/guest.lobby
?Menu\\mp_wroom_std.mwf 2 click PCBTN_CONFIRM
?Menu\\mp_wroom_std.mwf 10 texts
?Menu\\mp_wroom_std.mwf 2 sign $signs/guest.ready
state:Game 30 race
race:7 0 autopilot
race:8 0 race
$results
# Back in the lobby with the host. The guest leaves first (a host that
# left first would close the match under it), and at once: the lobby
# countdown, restarted on the way back, would start another race.
Menu\\mp_wroom_std.mwf 2 sign $signs/guest.back
$leave
Menu\\ol_menu.mwf 2 sign $signs/guest.left
$menus
EOF

else
# A championship: the game-mode menu's second entry, the action menu's
# third (create). On the create page: races (Left twice from four to two)
# and laps (Left seven times from eight to one), the weather (Left twice
# from random to cloudy); the qualifying's default is none. On the track
# page: race 1 on the test ring, race 2 on the lake circuit (the third and
# second entries). After the last race the guest leaves the match first:
# the host's overlay tells it, and then the host leaves too.
cat >"$work/host.script" <<EOF
$common
Menu\\mp_gamemode_sel.mwf 2 key RIGHT
Menu\\mp_gamemode_sel.mwf 10 key RETURN
Menu\\ol_menu.mwf 30 texts
Menu\\ol_menu.mwf 2 key DOWN
Menu\\ol_menu.mwf 10 key DOWN
Menu\\ol_menu.mwf 10 key RETURN
Menu\\mp_free_creates.mwf 30 key DOWN
Menu\\mp_free_creates.mwf 10 key LEFT
Menu\\mp_free_creates.mwf 10 key LEFT
Menu\\mp_free_creates.mwf 10 key DOWN
Menu\\mp_free_creates.mwf 10 key DOWN
Menu\\mp_free_creates.mwf 10 key LEFT
Menu\\mp_free_creates.mwf 10 key LEFT
Menu\\mp_free_creates.mwf 10 key LEFT
Menu\\mp_free_creates.mwf 10 key LEFT
Menu\\mp_free_creates.mwf 10 key LEFT
Menu\\mp_free_creates.mwf 10 key LEFT
Menu\\mp_free_creates.mwf 10 key LEFT
Menu\\mp_free_creates.mwf 10 key DOWN
Menu\\mp_free_creates.mwf 10 key LEFT
Menu\\mp_free_creates.mwf 10 key LEFT
Menu\\mp_free_creates.mwf 10 texts
Menu\\mp_free_creates.mwf 2 click PCBTN_CONFIRM
Menu\\mp_champ_track_sel.mwf 40 click BTN_00
Menu\\mp_champ_track_sel.mwf 40 click BTN_LIST_02
Menu\\mp_champ_track_sel.mwf 40 click BTN_01
Menu\\mp_champ_track_sel.mwf 40 click BTN_LIST_01
Menu\\mp_champ_track_sel.mwf 10 texts
Menu\\mp_champ_track_sel.mwf 2 click BTN_start
Menu\\mp_wroom_std.mwf 10 sign $signs/host.lobby
?file:$signs/guest.lobby 2 texts
?Menu\\mp_wroom_std.mwf 2 texts
?Menu\\mp_wroom_std.mwf 2 click PCBTN_CONFIRM
?Menu\\mp_wroom_std.mwf 10 texts
$start
$champrace
Menu\\mp_stats_champ_result.mwf 2 click PCBTN_CONFIRM
$champrace
Menu\\mp_stats_champ_result.mwf 2 sign $signs/host.standings
file:$signs/guest.left 2 texts
Menu\\mp_stats_champ_result.mwf 60 click PCBTN_CONFIRM
Menu\\mp_gamemode_sel.mwf 10 click PCBTN_BACK
Menu\\main_menu.mwf 10 texts
Menu\\main_menu.mwf 2 quit
EOF
cat >"$work/guest.script" <<EOF
$common
Menu\\mp_gamemode_sel.mwf 2 key RIGHT
Menu\\mp_gamemode_sel.mwf 10 key RETURN
Menu\\ol_menu.mwf 30 texts
file:$signs/host.lobby 10 key RETURN
Menu\\mp_wroom_std.mwf 10 texts
?Menu\\mp_wroom_std.mwf 2 sign $signs/guest.lobby
?Menu\\mp_wroom_std.mwf 2 click PCBTN_CONFIRM
$champrace
Menu\\mp_stats_champ_result.mwf 2 click PCBTN_CONFIRM
$champrace
file:$signs/host.standings 2 texts
Menu\\mp_stats_champ_result.mwf 2 click PCBTN_CONFIRM
Menu\\mp_gamemode_sel.mwf 2 sign $signs/guest.left
Menu\\mp_gamemode_sel.mwf 10 click PCBTN_BACK
Menu\\main_menu.mwf 10 texts
Menu\\main_menu.mwf 2 quit
EOF
fi

# Each copy starts at most 20 frames a second: most of the run waits on
# real-time clocks (the other copy, the lobby's countdown, the results'
# wait, the race's own clock), and frames drawn meanwhile are work nobody
# looks at; the steps that count frames are short beside the countdown
# (the slowest machines run these copies at a few frames a second).
run_copy() {
  local who=$1
  cd "$program_dir" &&
    exec env -u DISPLAY -u WAYLAND_DISPLAY -u QRB09_SETUP_DIALOG -u PL_GFX_BACKEND \
      XDG_DATA_HOME="$work/$who/data" QRB09_MENU_SCRIPT="$work/$who.script" QRB09_EXIT_AFTER_FRAMES=2000000 \
      SDL_VIDEODRIVER=dummy ORV_ONLINE_LOG=1 ORV_NET_RACE_LOG=1 QRB09_LOG_PAGES=1 ORV_TEST_DATAGRAM_LOSS="$loss" \
      ORV_TEST_FRAME_RATE=20 timeout "$limit" "$launcher"
}
run_copy host >"$work/host.txt" 2>&1 &
hp=$!
run_copy guest >"$work/guest.txt" 2>&1 &
gp=$!
# A copy that cannot run the game ends the test at once (the other one
# would wait for its signs until the time limit).
while kill -0 "$hp" 2>/dev/null || kill -0 "$gp" 2>/dev/null; do
  for who in host guest; do
    grep -q "the game module .* could not be loaded\|menu script: refused\|menu script: cannot read" \
      "$work/$who.txt" && fail "the $who could not run the game"
  done
  sleep 1
done
wait "$hp"
hrc=$?
hp=0
wait "$gp"
grc=$?
gp=0

for who in host guest; do
  if grep -q "graphics device could not be created\|requires a graphic card that supports" "$work/$who.txt"; then
    skip "no headless OpenGL on this machine"
  fi
done
[ "$hrc" = 0 ] || fail "host exit $hrc"
[ "$grc" = 0 ] || fail "guest exit $grc"
# The password never shows in a log.
for f in host guest service; do
  grep -q "host password\|guest password" "$work/$f.txt" && fail "a password shows in the $f's log"
done
# Both logged in with their accounts, went through the online menus and met
# in one lobby.
for who in host guest; do
  for state in CheckOnlineLogin CamAnimToMultiplayer GameModeSelectionPage ActionSelectionPage LobbyPage; do
    grep -q "qrb2009: state $state\$" "$work/$who.txt" || fail "the $who never reached $state"
  done
  for line in "qrb2009: quit requested" "qrb2009: game flow shut down"; do
    grep -q "$line" "$work/$who.txt" || fail "the $who's log lacks: $line"
  done
done
grep -q "qrb2009: state CreateCustomMatchPage" "$work/host.txt" || fail "the host never created a match"
if [ "$mode" = championship ]; then
  check_championship
  echo "online launchers (a championship of two races, its standings after each, out to the main menu): passed"
  exit 0
fi
# The host set up its match on the create page.
lobby_texts() {
  awk '/menu script: texts of /{on = /mp_wroom_std/} on && /menu script: text /' "$1"
}
# On a slow machine the countdown may start the race before the lobby
# steps ("?") came: what they would have shown is then not asked for.
hskipped=$(grep -c "menu script: skipped" "$work/host.txt")
if [ "$hskipped" = 0 ]; then
  lobby_texts "$work/host.txt" | grep -q "text TXT_rname: Guest" || fail "the host's lobby never listed the guest"
fi
for who in host guest; do
  lobby_texts "$work/$who.txt" | grep -q "text TXT_rname: Hostess" || fail "the $who's lobby lacks the host"
  # The guest learns the match's set-up from the host's lobby state; on a
  # slow machine its lobby steps may all come before that arrives (the
  # race built from the match, checked below, shows it did arrive).
  if [ "$who" = guest ] && ! lobby_texts "$work/guest.txt" | grep -q "text TXT_track: ."; then
    echo "note: the guest's lobby steps came before the match's set-up reached it"
    continue
  fi
  for line in "text TXT_track: Test Ring" "text TXT_lap: 1\$"; do
    lobby_texts "$work/$who.txt" | grep -q "$line" || fail "the $who's lobby lacks: $line"
  done
done
lobby_texts "$work/guest.txt" | grep -q "text TXT_rname: Guest" || fail "the guest's lobby does not list itself"
# Every rider's status has its text; the host saw the guest ready and may
# start.
for who in host guest; do
  lobby_texts "$work/$who.txt" | grep -q "#UNDEF#" && fail "the $who's lobby shows an undefined text"
done
if [ "$hskipped" = 0 ]; then
  lobby_texts "$work/host.txt" | grep -q "text TXT_status: Ready" || fail "the host's lobby never showed a rider ready"
  if ! lobby_texts "$work/host.txt" | grep -q "text TXT_confirm: Start race"; then
    # With datagrams lost, the guest's ready may reach the host only after
    # its last lobby step, and the countdown then starts the race at once:
    # that is no fault as long as the host never showed the guest ready.
    lobby_texts "$work/host.txt" | grep -A1 "text TXT_rname: Guest" | grep -q "text TXT_status: Ready" &&
      fail "the host could never start the race"
    echo "note: the guest's ready reached the host after its lobby steps"
  fi
else
  echo "note: the countdown started the race before the host's lobby steps ($hskipped skipped)"
fi
if [ -z "$start" ]; then
  # Nobody pressed Start: the countdown's end started the race.
  grep -q "lobby countdown over, starting the race" "$work/host.txt" || fail "the countdown did not start the race"
elif [ "$hskipped" = 0 ]; then
  # The host's Start started it, long before the countdown's end.
  grep -q "lobby countdown over, starting the race" "$work/host.txt" && fail "the host's Start did not start the race"
fi
# The race: built from the lobby's match on both copies, raced to the flag
# by both riders, the same two bikes on both.
for who in host guest; do
  for state in OnlineSessionGotoRace SetRaceSettings Race Game; do
    grep -q "qrb2009: state $state\$" "$work/$who.txt" || fail "the $who never reached $state"
  done
  grep -q "menu script: race state 8, clock [0-9.]* s, 1 laps, 2 bikes" "$work/$who.txt" ||
    fail "the $who's race never reached the flag with both bikes"
  grep -q "menu script: race bike [01] (player): .*1 laps, place [12], finished" "$work/$who.txt" ||
    fail "the $who's rider never finished the lap"
  # After the race: the results, then the lobby (not the game-mode page).
  after=$(sed -n '/qrb2009: state Game$/,$p' "$work/$who.txt" | grep "qrb2009: state \|texts of Menu.race_result")
  echo "$after" | grep -q "texts of Menu.race_result_mp_qr.mwf" || fail "the $who never saw the online results"
  first=$(echo "$after" | grep -m1 "qrb2009: state \(LobbyPage\|GameModeSelectionPage\)$")
  [ "$first" = "qrb2009: state LobbyPage" ] || fail "the $who went from the race to ${first:-nowhere}, not the lobby"
  sed -n '/texts of Menu.race_result_mp_qr.mwf/,/texts of Menu.mp_wroom_std.mwf/p' "$work/$who.txt" |
    grep -q "#UNDEF#" && fail "the $who's results show an undefined text"
  # Then out of the match through the leave dialog, back through the action
  # and game-mode menus to the main menu, where the copy quits.
  way=$(sed -n '/qrb2009: state Game$/,$p' "$work/$who.txt" |
    grep -o "qrb2009: state \(ConfirmLeaveLobbyDialog\|ActionSelectionPage\|GameModeSelectionPage\|ZMainPage\)$\|menu script: quit" |
    sed 's/.* //' | uniq | tr '\n' ' ')
  [ "$way" = "ConfirmLeaveLobbyDialog ActionSelectionPage GameModeSelectionPage ZMainPage quit " ] ||
    fail "the $who's way out of the match: $way"
  grep "menu script: cannot click" "$work/$who.txt" && fail "the $who's script clicked a button that did not answer"
done
# The host rode on held keys, the guest on the autopilot.
grep -q "menu script: hold UP for [0-9]* frames on race:7" "$work/host.txt" || fail "the host never held the throttle"
grep -q "menu script: autopilot" "$work/host.txt" && fail "the host's rider was handed to the autopilot"
grep -q "menu script: autopilot" "$work/guest.txt" || fail "the guest's rider was never handed to the autopilot"
# No graphic library the race or its pages name is missing.
for who in host guest; do
  grep "Unable to read the graphic library" "$work/$who.txt" && fail "the $who misses a graphic library"
done
# The race was rated: arbitrated before the start, the host's report moved
# both riders' ratings in the race's leaderboard (the stand-in's tables).
# The report's request may still wait in the service's queue when the
# copies have ended: the tables are read once both show a rating, or after
# half a minute.
deadline=$((SECONDS + 30))
while [ $SECONDS -lt $deadline ] &&
  ! { [ -n "$(standin_rating "$work/svc/tables.txt" Hostess)" ] && [ -n "$(standin_rating "$work/svc/tables.txt" Guest)" ]; }; do
  sleep 0.2
done
for nick in Hostess Guest; do
  rating=$(standin_rating "$work/svc/tables.txt" "$nick")
  [ -n "$rating" ] || fail "the race did not rate $nick"
  [ "$rating" != 1500 ] || fail "$nick's rating did not change"
done
echo "online launchers (one lobby, one rated race to the flag, back to the lobby and out to the main menu; datagram loss $loss): passed"
