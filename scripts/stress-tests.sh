#!/usr/bin/env bash
# Runs the built test suite round after round on a busy machine, each test
# program in a shuffled order and repeated, to shake out tests that lean on
# timing, on the order they run in or on state an earlier run left behind.
# Run it before landing work that touches threads, waits or shared state;
# CI may be a loaded 2-core machine and runs in any order.
#
#   cmake --build --preset ci          (build first; this script only runs)
#   scripts/stress-tests.sh [rounds] [repeats]
#
# rounds (default 10): whole-suite runs, each with a new shuffle seed; the
# script stops at the first failing round and prints its seed, so
# GTEST_SHUFFLE=1 GTEST_RANDOM_SEED=<seed> replays the order.
# repeats (default 3): --gtest_repeat for every test program in a round.
# STRESS_JOBS (default: the processor count) tests run at once;
# STRESS_LOAD (default: half the processor count) busy loops run beside them.
# STRESS_TESTS (default: every test, the online end-to-end ones among them)
# is a ctest -R pattern that picks the tests, e.g. STRESS_TESTS='^game_net$'.
# ORV_PRESET (default ci, as scripts/test.sh) picks the build it runs.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${1:-10}
repeats=${2:-3}
cpus=$(nproc)
jobs=${STRESS_JOBS:-$cpus}
load=${STRESS_LOAD:-$(((cpus + 1) / 2))}
pick=()
[[ -n ${STRESS_TESTS:-} ]] && pick=(-R "$STRESS_TESTS")

preset=${ORV_PRESET:-ci}
if [[ ! -f build/$preset/CTestTestfile.cmake ]]; then
  echo "stress-tests: no $preset build; run cmake --preset $preset && cmake --build --preset $preset" >&2
  exit 2
fi

busy=()
stop_load() {
  if ((${#busy[@]})); then
    kill "${busy[@]}" 2>/dev/null || true
    wait "${busy[@]}" 2>/dev/null || true
  fi
  busy=()
}
trap stop_load EXIT
trap 'exit 130' INT TERM
for ((i = 0; i < load; ++i)); do
  (while :; do :; done) &
  busy+=("$!")
done

echo "stress-tests: $rounds rounds, --gtest_repeat=$repeats, $jobs tests at once beside $load busy loops"
for ((round = 1; round <= rounds; ++round)); do
  seed=$((RANDOM % 99999 + 1))
  started=$SECONDS
  # Google Test reads its flags from the environment too, so ctest keeps
  # each program's working folder and time-out; the time-out grows with
  # the repeats.
  if ! GTEST_SHUFFLE=1 GTEST_REPEAT="$repeats" GTEST_RANDOM_SEED="$seed" \
    ctest --preset "$preset" -j "$jobs" --timeout $((300 * repeats)) "${pick[@]}" >"build/$preset/stress-round.log" 2>&1; then
    cat "build/$preset/stress-round.log"
    echo "stress-tests: round $round of $rounds FAILED (GTEST_RANDOM_SEED=$seed)" >&2
    exit 1
  fi
  tail -n 3 "build/$preset/stress-round.log" | grep -E 'tests passed|Total Test time' || true
  echo "stress-tests: round $round of $rounds passed (seed $seed, $((SECONDS - started)) s)"
done
echo "stress-tests: all $rounds rounds passed"
