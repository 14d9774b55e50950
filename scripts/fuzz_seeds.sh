#!/usr/bin/env bash
# Rewrites the seed corpus beside each fuzz target (<folder>/fuzz/corpus/<target>)
# with the seeds the target writes itself through the project's writers
# (targets without a seed writer are left alone). Builds the fuzz preset
# first; needs clang.
#
#   scripts/fuzz_seeds.sh            every target
#   scripts/fuzz_seeds.sh fuzz_lzw   only the named ones
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"${JOBS:-6}" >/dev/null

for source in $(find . -path ./build -prune -o -path '*/fuzz/*.cpp' -print | sort); do
  target=$(basename "$source" .cpp)
  [ $# -gt 0 ] && [[ " $* " != *" $target "* ]] && continue
  grep -q ORV_FUZZ_SEED_WRITER "$source" || continue
  program=build/fuzz/bin/$target
  [ -x "$program" ] || { echo "$target: not built" >&2; continue; }
  corpus=$(dirname "$source")/corpus/$target
  rm -rf "$corpus"
  mkdir -p "$corpus"
  # The writers may leave scratch files in the working directory.
  scratch=$(mktemp -d)
  (cd "$scratch" && ORV_FUZZ_SEEDS="$OLDPWD/$corpus" "$OLDPWD/$program" >/dev/null 2>&1)
  rm -rf "$scratch"
  echo "$target: $(ls "$corpus" | wc -l) seeds in $corpus"
done
