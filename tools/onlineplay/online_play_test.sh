#!/bin/bash
# A host and a guest copy of onlineplay against the stand-in online service
# on free loopback ports: both log in, meet in a lobby, race, come back to
# the lobby, leave and log out. Every wait has a deadline.
#   online_play_test.sh ONLINEPLAY STANDIN messages: the race is one message
#     each way over the session.
#   online_play_test.sh ONLINEPLAY STANDIN race: the game's online race, one
#     lap of the sample ring (run from the game's folder), rated: both copies
#     play with their accounts, the race is arbitrated before its start and
#     reported at its end, and the service's ratings of both riders move.
#   online_play_test.sh ONLINEPLAY STANDIN lossy: the same rated race with
#     10 % of both copies' datagrams lost on the way.
#   online_play_test.sh ONLINEPLAY STANDIN nat: as messages, but the
#     service's list hides the session's private address and marks it not
#     directly reachable, so the guest finds it by its listed keys alone and
#     reaches it through NAT negotiation. In the other modes the guest
#     reaches the host by its private address, without negotiation.
#   online_play_test.sh ONLINEPLAY STANDIN late: the race, unrated, with the
#     guest stalled from the host's start times until past the green light
#     they name: the guest joins the race under way, and both race to the
#     same standings and come back to the lobby.
#   online_play_test.sh ONLINEPLAY STANDIN spectator: the race of messages,
#     rated (both log in with their accounts; the host wins), and a third
#     copy that quick-matches into the running race as a spectator and
#     receives the host's standings snapshots; then all three leave and log
#     out. All three walk the game's online pages (run from the game's
#     folder): the host creates the match on the creation page, the others
#     quick-match from the action menu, and the lobby page gets the racers
#     ready, starts the race and takes them back to the lobby after it.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/../onlinestandin/standin_ratings.sh"
play=$1
standin=$2
mode=${3:-messages}
dir=$(mktemp -d)
extra=()
guest_extra=()
racing=1
[ "$mode" = messages ] || [ "$mode" = nat ] || [ "$mode" = spectator ] && racing=0
[ "$racing" = 1 ] && extra=(--race TestRing)
rated=0
[ "$racing" = 1 ] && [ "$mode" != late ] && rated=1 && extra+=(--account)
[ "$mode" = spectator ] && extra=(--account --signs "$dir/signs" --menus)
[ "$mode" = late ] && guest_extra=(--stall-before-start)
loss=0
[ "$mode" = lossy ] && loss=0.10
service_extra=()
[ "$mode" = nat ] && service_extra=(--hide-private)
racelog=0
[ "$mode" = late ] && racelog=1
onlinelog=0
[ "$mode" = spectator ] && onlinelog=1
sp=0
hp=0
gp=0
wp=0
cleanup() {
  [ "$hp" != 0 ] && kill "$hp" 2>/dev/null
  [ "$gp" != 0 ] && kill "$gp" 2>/dev/null
  [ "$wp" != 0 ] && kill "$wp" 2>/dev/null
  [ "$sp" != 0 ] && kill "$sp" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  for f in service host guest spectator; do [ -f "$dir/$f.txt" ] && { echo "--- $f"; cat "$dir/$f.txt"; }; done
  exit 1
}

mkdir -p "$dir/svc" "$dir/host" "$dir/guest" "$dir/spectator" "$dir/signs"
echo "host password" | "$standin" --state "$dir/svc" --add-account Hostess hostess@example.org >/dev/null ||
  fail "no host account"
echo "guest password" | "$standin" --state "$dir/svc" --add-account Guest guest@example.org >/dev/null ||
  fail "no guest account"
if [ "$mode" = spectator ]; then
  echo "watcher password" | "$standin" --state "$dir/svc" --add-account Watcher watcher@example.org >/dev/null ||
    fail "no spectator account"
fi
# The service serves until its standard input closes.
mkfifo "$dir/keep"
"$standin" --state "$dir/svc" --write-settings "$dir/ols.ini" --serve "${service_extra[@]}" <"$dir/keep" >"$dir/service.txt" 2>&1 &
sp=$!
exec 3>"$dir/keep"
deadline=$((SECONDS + 30))
while ! grep -q "server list on port" "$dir/service.txt" 2>/dev/null && [ $SECONDS -lt $deadline ]; do sleep 0.1; done
[ -s "$dir/ols.ini" ] || fail "the service wrote no settings"

echo "host password" | ORV_TEST_DATAGRAM_LOSS=$loss ORV_ONLINE_LOG=$onlinelog timeout 150 "$play" --settings "$dir/ols.ini" --state "$dir/host" --role host \
  --nick Hostess --email hostess@example.org --limit ${LIMIT:-120} "${extra[@]}" >"$dir/host.txt" 2>&1 &
hp=$!
echo "guest password" | ORV_TEST_DATAGRAM_LOSS=$loss ORV_NET_RACE_LOG=$racelog ORV_ONLINE_LOG=$onlinelog timeout 150 "$play" --settings "$dir/ols.ini" \
  --state "$dir/guest" --role guest --nick Guest --email guest@example.org --limit ${LIMIT:-120} "${extra[@]}" \
  "${guest_extra[@]}" >"$dir/guest.txt" 2>&1 &
gp=$!
if [ "$mode" = spectator ]; then
  echo "watcher password" | timeout 150 "$play" --settings "$dir/ols.ini" --state "$dir/spectator" --role spectator \
    --nick Watcher --email watcher@example.org --limit ${LIMIT:-120} --account --signs "$dir/signs" --menus \
    >"$dir/spectator.txt" 2>&1 &
  wp=$!
fi
wait "$hp"; hrc=$?; hp=0
wait "$gp"; grc=$?; gp=0
wrc=0
[ "$wp" != 0 ] && { wait "$wp"; wrc=$?; wp=0; }
# Closing its input ends the service, which then lists the NAT
# negotiations it saw.
exec 3>&-
deadline=$((SECONDS + 20))
while kill -0 "$sp" 2>/dev/null && [ $SECONDS -lt $deadline ]; do sleep 0.1; done
kill -0 "$sp" 2>/dev/null && fail "the service did not stop"
wait "$sp"
sp=0

[ "$hrc" = 0 ] || fail "host exit $hrc"
[ "$grc" = 0 ] || fail "guest exit $grc"
[ "$wrc" = 0 ] || fail "spectator exit $wrc"
negotiated=$(grep -c "NAT negotiation .*: connected" "$dir/service.txt")
if [ "$mode" = nat ]; then
  # Both sides of one cookie met: the guest (client 0) and the host (1).
  grep -q "NAT negotiation .*, client 0: connected" "$dir/service.txt" || fail "the guest did not negotiate"
  grep -q "NAT negotiation .*, client 1: connected" "$dir/service.txt" || fail "the host did not negotiate"
  grep -q "NAT negotiation .*: failed" "$dir/service.txt" && fail "a negotiation failed"
else
  [ "$negotiated" = 0 ] || fail "the guest negotiated although the host's private address was listed"
fi
if [ "$mode" = late ]; then
  # The guest, stalled, read the start times after the green light and
  # joined the race under way; the race checks below hold as for any race.
  grep -qx "stalled for [0-9]* ms" "$dir/guest.txt" || fail "the guest never stalled"
  grep -q "RACE START GOT LATE by [0-9]* ms" "$dir/guest.txt" || fail "the guest's start time was not late"
  grep -qx "dropped from the race" "$dir/guest.txt" && fail "the late guest was dropped"
fi
for who in host guest; do
  for step in "logged in" "in the lobby" "everybody is ready" "race set up" "back in the lobby" "logged out"; do
    grep -qx "$step" "$dir/$who.txt" || fail "$who never reached: $step"
  done
done
if [ "$mode" = spectator ]; then
  # Each racer saw both racers' picks (the host's bike 3, the guest's 5),
  # and the same ones.
  for who in host guest; do
    grep -q "^player .* bike 3$" "$dir/$who.txt" && grep -q "^player .* bike 5$" "$dir/$who.txt" ||
      fail "the $who did not see both racers' data"
    # Arbitration, the race-start data and the set-up brought it to wait
    # state 6 (the online log's record of the manager).
    grep -q "SetWaitState old=[0-9]* *new=6" "$dir/$who.txt" || fail "the $who's race set-up did not wait in state 6"
    grep -qx "race reported with 2 places" "$dir/$who.txt" || fail "the $who did not report the race"
  done
  diff <(grep '^player' "$dir/host.txt") <(grep '^player' "$dir/guest.txt") >/dev/null || fail "the racers' data differ"
  # The way went through the pages: the host's creation page, the guest's
  # quick match from the action menu, the lobby page to the race and back.
  for step in "the game-mode page" "the action page" "the lobby page" "the lobby page is live" \
    "the lobby page goes to the race"; do
    for who in host guest; do
      grep -qx "$step" "$dir/$who.txt" || fail "the $who never reached: $step"
    done
  done
  for step in "the creation page" "the page created the match"; do
    grep -qx "$step" "$dir/host.txt" || fail "the host never reached: $step"
  done
  grep -qx "quick match found a lobby" "$dir/guest.txt" || fail "the guest's quick match never found the lobby"
  # The guest came back to the lobby on the host's "G".
  grep -q "MSG_ALL_AGAIN_IN_LOBBY" "$dir/guest.txt" || fail "the guest never heard everybody back in the lobby"
  # The spectator came during the race, watched it through two snapshots
  # with the host ahead, and left after the racers were back in the lobby.
  for step in "logged in" "the host races" "the game-mode page" "the action page" "quick match found a lobby" \
    "the lobby page" "watching as a spectator" "two snapshots" "watched the host in place 1" \
    "watched the guest in place 2" "the lobby page lists in place 1 Hostess" "the lobby page lists in place 2 Guest" \
    "the host is back in the lobby" "left" "logged out"; do
    grep -qx "$step" "$dir/spectator.txt" || fail "the spectator never reached: $step"
  done
  # The report reached the service: the winner's rating rose, the other's
  # fell.
  hr=$(standin_rating "$dir/svc/tables.txt" Hostess)
  gr=$(standin_rating "$dir/svc/tables.txt" Guest)
  [ -n "$hr" ] && [ -n "$gr" ] || fail "the race was not rated (host '$hr', guest '$gr')"
  [ "$hr" -gt 1500 ] || fail "the winner's rating did not rise: $hr"
  [ "$gr" -lt 1500 ] || fail "the second's rating did not fall: $gr"
  [ -z "$(standin_rating "$dir/svc/tables.txt" Watcher)" ] || fail "the spectator was rated"
  echo "ratings: Hostess $hr, Guest $gr"
elif [ "$racing" = 1 ]; then
  for who in host guest; do
    grep -qx "green light" "$dir/$who.txt" || fail "$who never saw the green light"
    grep -qx "race over" "$dir/$who.txt" || fail "$who's race never ended"
    [ "$(grep -c '^standing' "$dir/$who.txt")" = 2 ] || fail "$who's standings do not hold both racers"
    grep -q '^standing.* left$' "$dir/$who.txt" && fail "$who ranks a racer as left"
  done
  diff <(grep '^standing' "$dir/host.txt") <(grep '^standing' "$dir/guest.txt") >/dev/null || fail "the standings differ"
fi
if [ "$rated" = 1 ]; then
  # Arbitrated before the start; the host's report moved both riders'
  # ratings in the race's leaderboard (the service's tables).
  for who in host guest; do
    grep -qx "arbitrated" "$dir/$who.txt" || fail "$who's race was not arbitrated"
  done
  for nick in Hostess Guest; do
    rating=$(standin_rating "$dir/svc/tables.txt" "$nick")
    [ -n "$rating" ] || fail "the race did not rate $nick"
    [ "$rating" != 1500 ] || fail "$nick's rating did not change"
  done
fi
if [ "$racing" = 0 ]; then
  grep -qx "heard from the guest" "$dir/host.txt" || fail "the host never heard the guest's race message"
  grep -qx "heard from the host" "$dir/guest.txt" || fail "the guest never heard the host's race message"
fi
[ "$(grep '^match' "$dir/host.txt")" = "$(grep '^match' "$dir/guest.txt")" ] || fail "the match data differ"
[ "$(grep '^lobby ends' "$dir/host.txt")" = "$(grep '^lobby ends' "$dir/guest.txt")" ] || fail "the countdowns differ"
echo "online play ($mode): passed"
grep "^standing\|^match\|^lobby ends" "$dir/host.txt"
