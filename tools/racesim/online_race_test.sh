#!/bin/bash
# Two racesim peers over the loopback stand-in session, one bike each.
#   online_race_test.sh RACESIM finish: both start together, finish, and
#     print the same standings and start moments.
#   online_race_test.sh RACESIM leave: the client stops dead mid-race; the
#     host's race goes on to its end and ranks the client as left.
# Run from the game's folder. Every wait has a deadline.
set -u
racesim=$1
mode=${2:-finish}
dir=$(mktemp -d)
hp=0
cp=0
cleanup() {
  [ "$hp" != 0 ] && kill "$hp" 2>/dev/null
  [ "$cp" != 0 ] && kill "$cp" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  echo "--- host"; cat "$dir/host.txt"
  echo "--- client"; cat "$dir/client.txt"
  exit 1
}

timeout 300 "$racesim" --online host --port 0 --port-file "$dir/port" --laps 1 --limit 280 >"$dir/host.txt" 2>&1 &
hp=$!
deadline=$((SECONDS + 30))
while [ ! -s "$dir/port" ] && [ $SECONDS -lt $deadline ]; do sleep 0.1; done
[ -s "$dir/port" ] || { touch "$dir/client.txt"; fail "the host wrote no port"; }
port=$(cat "$dir/port")
extra=()
[ "$mode" = leave ] && extra=(--quit-after 8)
timeout 300 "$racesim" --online client --port "$port" --laps 1 --limit 280 "${extra[@]}" >"$dir/client.txt" 2>&1 &
cp=$!
wait "$hp"; hrc=$?; hp=0
wait "$cp"; crc=$?; cp=0

grep '^standing' "$dir/host.txt" >"$dir/host.standings"
grep '^standing' "$dir/client.txt" >"$dir/client.standings"
[ "$hrc" = 0 ] || fail "host exit $hrc"
[ "$(wc -l <"$dir/host.standings")" = 2 ] || fail "the host's standings do not hold both players"
if [ "$mode" = finish ]; then
  [ "$crc" = 0 ] || fail "client exit $crc"
  diff "$dir/host.standings" "$dir/client.standings" >/dev/null || fail "the standings differ"
  [ "$(grep '^red' "$dir/host.txt")" = "$(grep '^red' "$dir/client.txt")" ] || fail "the start moments differ"
  grep -q ' left' "$dir/host.standings" && fail "a player ranks as left"
  grep -q '^bike 1 last state frame 1048575' "$dir/host.txt" && fail "the host never had the client's bike"
  grep -q '^bike 0 last state frame 1048575' "$dir/client.txt" && fail "the client never had the host's bike"
else
  [ "$crc" = 3 ] || fail "client exit $crc (expected to stop mid-race)"
  sed -n 2p "$dir/host.standings" | grep -q 'player 2 .* left$' || fail "the client does not rank as left"
fi
echo "online race ($mode): passed"
cat "$dir/host.standings"
