#!/bin/bash
# Two racesim peers over the loopback stand-in session, one bike each.
#   online_race_test.sh RACESIM finish: both start at the same red light,
#     each ring holds the frames the other peer sent of its bike on its
#     schedule (online_exchange_check.awk), a client's messages of the kinds
#     only the host may send are dropped, and both end with the same
#     standings and race-time records.
#   online_race_test.sh RACESIM leave: the client is killed mid-race; the
#     host's race goes on to its end and ranks the client as left.
# Run from the game's folder. Every wait has a deadline.
set -u
racesim=$1
mode=${2:-finish}
here=$(cd "$(dirname "$0")" && pwd)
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
  # The frame lists are long: the rest of each peer's output.
  echo "--- host"; grep -v '^exchange ' "$dir/host.txt"
  echo "--- client"; grep -v '^exchange ' "$dir/client.txt"
  exit 1
}
# The value after a word on the first line of a file that starts with a prefix.
value() { grep "^$2" "$1" | head -1 | sed -n "s/.* $3 \([^ ]*\).*/\1/p"; }

timeout 300 "$racesim" --online host --port 0 --port-file "$dir/port" --laps 1 --limit 280 >"$dir/host.txt" 2>&1 &
hp=$!
deadline=$((SECONDS + 30))
while [ ! -s "$dir/port" ] && [ $SECONDS -lt $deadline ]; do sleep 0.1; done
touch "$dir/client.txt"
[ -s "$dir/port" ] || fail "the host wrote no port"
port=$(cat "$dir/port")
extra=()
[ "$mode" = finish ] && extra=(--forge-host-messages)
timeout 300 "$racesim" --online client --port "$port" --laps 1 --limit 280 "${extra[@]}" >"$dir/client.txt" 2>&1 &
cp=$!
if [ "$mode" = leave ]; then
  # Killed once it has raced eight seconds.
  deadline=$((SECONDS + 200))
  while [ $SECONDS -lt $deadline ] && kill -0 "$cp" 2>/dev/null; do
    step=$(grep '^online client: racing step' "$dir/client.txt" | tail -1 | sed 's/.* //')
    [ "${step:-0}" -ge 480 ] && break
    sleep 0.2
  done
  [ "${step:-0}" -ge 480 ] || fail "the client did not race eight seconds"
  # racesim itself, not the timeout that runs it.
  kill -KILL "$(pgrep -P "$cp" | head -1)" || fail "the client cannot be killed"
fi
wait "$hp"; hrc=$?; hp=0
wait "$cp"; crc=$?; cp=0

grep '^standing' "$dir/host.txt" >"$dir/host.standings"
grep '^standing' "$dir/client.txt" >"$dir/client.standings"
[ "$hrc" = 0 ] || fail "host exit $hrc"
[ "$(wc -l <"$dir/host.standings")" = 2 ] || fail "the host's standings do not hold both players"
grep -q '^online host: steps .*, sync state 10,' "$dir/host.txt" || fail "the host's game did not end"
[ "$(value "$dir/host.txt" 'record bike 0' laps)" = 1 ] || fail "the host's bike did not race to its end"
if [ "$mode" = finish ]; then
  [ "$crc" = 0 ] || fail "client exit $crc"
  diff "$dir/host.standings" "$dir/client.standings" >/dev/null || fail "the standings differ"
  grep -q '^online client: steps .*, sync state 10,' "$dir/client.txt" || fail "the client's game did not end"
  [ "$(grep '^red' "$dir/host.txt")" = "$(grep '^red' "$dir/client.txt")" ] || fail "the start moments differ"
  grep -q ' left' "$dir/host.standings" && fail "a player ranks as left"
  # Each ring holds the frames the other peer sent of its bike: the client
  # sends at most every 0.1 s (6 steps), the host at most every 0.125 s.
  awk -v bike=1 -v to=1 -v interval=6 -f "$here/online_exchange_check.awk" "$dir/client.txt" "$dir/host.txt" ||
    fail "the host's ring of the client's bike"
  awk -v bike=0 -v to=2 -v interval=7.5 -f "$here/online_exchange_check.awk" "$dir/host.txt" "$dir/client.txt" ||
    fail "the client's ring of the host's bike"
  # Every bike's race-time record: the same laps on both peers, the times
  # within what a replica can lag (it crosses the line by its own
  # simulation, corrected ten times a second, each correction as late as
  # the link and the machine make it: on a loaded 2-core machine a
  # correction set aside or a scheduler slice adds about another tenth);
  # each standing holds its owner's time.
  for bike in 0 1; do
    for what in laps time best; do
      h=$(value "$dir/host.txt" "record bike $bike" $what)
      c=$(value "$dir/client.txt" "record bike $bike" $what)
      [ -n "$h" ] && [ -n "$c" ] || fail "no race-time record of bike $bike"
      if [ $what = laps ]; then
        [ "$h" = "$c" ] || fail "bike $bike: laps $h on the host, $c on the client"
      else
        awk -v a="$h" -v b="$c" 'BEGIN { d = a - b; exit !(d <= 0.25 && d >= -0.25) }' ||
          fail "bike $bike: $what $h on the host, $c on the client"
      fi
    done
  done
  [ "$(value "$dir/host.txt" 'standing .* player 1 ' time)" = "$(value "$dir/host.txt" 'record bike 0' time)" ] ||
    fail "the host's standing is not its own record"
  [ "$(value "$dir/client.txt" 'standing .* player 2 ' time)" = "$(value "$dir/client.txt" 'record bike 1' time)" ] ||
    fail "the client's standing is not its own record"
  # The client's messages of the host's kinds were all dropped, and nothing else.
  grep -q '^online client: sent 5 host-only messages' "$dir/client.txt" || fail "the client sent no host-only messages"
  [ "$(value "$dir/host.txt" 'dropped messages' messages)" = 5 ] || fail "the host did not drop exactly the five"
  [ "$(value "$dir/client.txt" 'dropped messages' messages)" = 0 ] || fail "the client dropped messages"
else
  [ "$crc" = 137 ] || fail "client exit $crc (expected to be killed mid-race)"
  sed -n 1p "$dir/host.standings" | grep -q 'player 1 laps 1 ' || fail "the host does not rank first with its lap"
  sed -n 2p "$dir/host.standings" | grep -q 'player 2 .* left$' || fail "the client does not rank as left"
  grep -q '^exchange received bike 1 taken: [0-9]' "$dir/host.txt" || fail "the host never had the client's bike"
fi
echo "online race ($mode): passed"
cat "$dir/host.standings"
grep '^record' "$dir/host.txt"
