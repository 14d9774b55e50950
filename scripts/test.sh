#!/usr/bin/env bash
# Builds the test configuration (AddressSanitizer, UndefinedBehaviorSanitizer) and runs every test.
# ORV_PRESET picks the preset: ci by default (unity batches, line tables
# only, the tests' own sources at -O0: the quickest clean build), test for
# the same build source by source with full debug information.
# At the end (pass or fail) it prints each phase's wall time and CPU time (user+sys).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=$(nproc)
preset=${ORV_PRESET:-ci}
phases=$(mktemp)
report() {
  echo "Phase times (wall s, CPU s user+sys):"
  cat "$phases"
  rm -f "$phases" "$phases.t"
}
trap report EXIT
# phase <name> <command...>: runs the command, noting its times.
phase() {
  local name=$1 start=$SECONDS cpu0 cpu1 status=0
  shift
  times >"$phases.t"
  cpu0=$(children_cpu <"$phases.t")
  "$@" || status=$?
  times >"$phases.t"
  cpu1=$(children_cpu <"$phases.t")
  printf '  %-10s %6d %8s\n' "$name" $((SECONDS - start)) "$(awk -v a="$cpu0" -v b="$cpu1" 'BEGIN{printf "%.0f", b-a}')" >>"$phases"
  return $status
}
# The CPU seconds of the shell's finished children, user plus system, from
# the output of `times` (run in the shell itself, not in a subshell).
children_cpu() {
  awk 'NR==2 { n = split($1 " " $2, t, " "); s = 0
    for (i = 1; i <= n; i++) { split(t[i], p, "m"); s += p[1] * 60 + p[2] } printf "%.1f", s }'
}
phase configure cmake --preset "$preset" >/dev/null
phase build cmake --build --preset "$preset" -j "$jobs"
# One test more than there are processors: the longest tests (the launcher's
# end-to-end runs, the play-test) draw at a capped frame rate and leave part
# of a processor idle; on two cores three at a time take about a quarter less
# wall time than two.
phase tests ctest --preset "$preset" -j "$((jobs + 1))"
