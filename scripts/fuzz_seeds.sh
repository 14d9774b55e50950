#!/usr/bin/env bash
# Rewrites the seed corpus beside each fuzz target (<folder>/fuzz/corpus/<target>)
# with the seeds the target writes itself through the project's writers
# (targets without a seed writer are left alone). The seeds are written by
# the fuzz regression drivers of the test build (<component>_fuzz_regress,
# built here), so no clang is needed.
#
#   scripts/fuzz_seeds.sh            every target
#   scripts/fuzz_seeds.sh fuzz_lzw   only the named ones
set -euo pipefail
cd "$(dirname "$0")/.."
# Writers that seed from the project's own data files find them here.
export ORV_SOURCE_DIR=$PWD

cmake --preset test >/dev/null
drivers=$(cmake --build --preset test --target help | grep -o '[A-Za-z_]*_fuzz_regress' | sort -u)
# shellcheck disable=SC2086
cmake --build --preset test -j"${JOBS:-4}" --target $drivers >/dev/null

for source in $(find . -path ./build -prune -o -path '*/fuzz/*.cpp' -print | sort); do
  target=$(basename "$source" .cpp)
  [ $# -gt 0 ] && [[ " $* " != *" $target "* ]] && continue
  grep -q "FUZZ_SEED_WRITER" "$source" || continue
  corpus=$(dirname "$source")/corpus/$target
  scratch=$(mktemp -d)
  written=""
  for driver in $drivers; do
    if build/test/tests/"$driver" --write-seeds "$target" "$scratch" >/dev/null 2>&1; then
      written=yes
      break
    fi
  done
  if [ -z "$written" ]; then
    echo "$target: its seed writer failed or is not built" >&2
    rm -rf "$scratch"
    continue
  fi
  rm -rf "$scratch/.work" "$corpus"
  mkdir -p "$(dirname "$corpus")"
  mv "$scratch" "$corpus"
  chmod 755 "$corpus"
  echo "$target: $(ls "$corpus" | wc -l) seeds in $corpus"
done
