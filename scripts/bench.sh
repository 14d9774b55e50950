#!/usr/bin/env bash
# Builds the bench preset, runs every benchmark program with interleaved
# repetitions (so that a busy machine slows a case and its reference alike)
# and prints one table: each case's median against its reference's median.
#
#   scripts/bench.sh                 all programs, 5 repetitions
#   REPS=9 scripts/bench.sh          more repetitions
#   FILTER=AllocFree scripts/bench.sh   only matching benchmarks
#
# The allocator benchmark also counts the instructions of one alloc+free
# pair under callgrind when valgrind is installed (it is optional: without
# it the instruction columns stay empty). Results stay in build/bench/results.
set -euo pipefail
cd "$(dirname "$0")/.."

REPS=${REPS:-5}
JOBS=${JOBS:-6}
FILTER=${FILTER:-.}

bash scripts/deps.sh extras
cmake --preset bench >/dev/null
cmake --build --preset bench -j"$JOBS" >/dev/null

out=build/bench/results
rm -rf "$out"
mkdir -p "$out"
for program in build/bench/bench/*_bench; do
  name=$(basename "$program")
  echo "running $name" >&2
  "$program" --benchmark_filter="$FILTER" \
    --benchmark_enable_random_interleaving=true \
    --benchmark_repetitions="$REPS" \
    --benchmark_report_aggregates_only=true \
    --benchmark_out="$out/$name.json" --benchmark_out_format=json >/dev/null
done

python3 - "$out" "$REPS" <<'EOF'
import json, os, sys

out, reps = sys.argv[1], sys.argv[2]
medians = {}   # name -> (real time in ns, counters)
for f in sorted(os.listdir(out)):
    if not f.endswith(".json"):
        continue
    try:
        data = json.load(open(os.path.join(out, f)))
    except ValueError:
        continue  # a program with nothing matching the filter
    for b in data.get("benchmarks", []):
        if b.get("aggregate_name") != "median":
            continue
        scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[b.get("time_unit", "ns")]
        counters = {k: v for k, v in b.items() if isinstance(v, (int, float))}
        medians[b["run_name"]] = (b["real_time"] * scale, counters)

# (case, reference, what the ratio means, goal)
# "cost": case time / reference time (lower is better);
# "speed": case throughput / reference throughput (higher is better).
pairs = []
for size in ["16", "256", "4096", "aligned64/64", "aligned64/4096"]:
    pairs.append(("BM_AllocFree/engine/" + size, "BM_AllocFree/malloc/" + size, "cost", "<= 1.10"))
for n in ["16", "1024"]:
    pairs.append(("BM_GrowableArrayPush/" + n, "BM_StdVectorPush/" + n, "cost", ""))
for chunk in ["4096", "65536", "1048576"]:
    pairs.append(("BM_GameFileSystemStoredEntry/" + chunk, "BM_PlainFread/" + chunk, "speed", ">= 1.00"))
    pairs.append(("BM_GameFileSystemStoredEntry/" + chunk, "BM_PlainRead2/" + chunk, "speed", ""))
    # The same bytes straight from the archive file: what the layer adds.
    pairs.append(("BM_GameFileSystemStoredEntry/" + chunk, "BM_ArchiveFilePread/" + chunk, "speed", ""))
pairs.append(("BM_LzwDecode", "BM_ZlibInflate", "speed", ">= 1.00"))
pairs.append(("BM_LoadFromBinaryCache", "BM_ParseXmlTextWithLibxml2", "speed", ">= 30.0"))
# What any cache load must do (read the image, construct its elements),
# against the same reference: the ceiling of the row above.
pairs.append(("BM_CacheLoadFloor", "BM_ParseXmlTextWithLibxml2", "speed", ""))
# The bit stream's goal is against the per-field copies (the same fields,
# one memcpy each, in and out), as the benchmark's source states; the
# field-by-field stream and one memcpy of the same bytes are shown beside it.
pairs.append(("BM_BitStreamBatchedMixedWidths", "BM_MemcpyPerField", "speed", ">= 0.20"))
# The same records packed by code written for their one layout, against the
# same reference: the ceiling of the batched row.
pairs.append(("BM_BitPackFloor", "BM_MemcpyPerField", "speed", ""))
pairs.append(("BM_BitStreamMixedWidths", "BM_MemcpyPerField", "speed", ""))
pairs.append(("BM_BitStreamMixedWidths", "BM_MemcpySameBytes", "speed", ""))

def fmt(x):
    return "%.3f" % x if x is not None else "-"

print("Benchmark medians of %s interleaved repetitions on %d cores (load average %s)"
      % (reps, os.cpu_count(), " ".join("%.1f" % l for l in os.getloadavg())))
print("%-44s %-34s %7s %7s %9s %9s  %s" % ("case", "reference", "ratio", "goal", "instr", "ref instr", "instr ratio"))
shown = set()
for case, ref, kind, goal in pairs:
    if case not in medians or ref not in medians:
        continue
    t, c = medians[case]
    rt, rc = medians[ref]
    if kind == "cost":
        ratio = t / rt
    elif c.get("bytes_per_second") and rc.get("bytes_per_second"):
        ratio = c["bytes_per_second"] / rc["bytes_per_second"]  # when they move different amounts
    else:
        ratio = rt / t
    ci, ri = c.get("instr_per_pair"), rc.get("instr_per_pair")
    iratio = ci / ri if ci and ri else None
    print("%-44s %-34s %7.3f %7s %9s %9s  %s" % (case, ref, ratio, goal or "-", fmt(ci), fmt(ri), fmt(iratio)))
    shown.update([case, ref])

# The race of 27 bikes against real time, and its share of steps on the map.
race = medians.get("BM_RaceOf27")
if race:
    c = race[1]
    print("%-44s %-34s %7.1f %7s   on_map %.4f" % ("BM_RaceOf27 (sim s per wall s)", "real time", c.get("sim_s_per_s", 0),
                                                 ">= 1", c.get("on_map", 0)))
    shown.add("BM_RaceOf27")

rest = sorted(set(medians) - shown)
if rest:
    print("\nWithout a reference (median real time):")
    for name in rest:
        print("  %-60s %12.1f ns" % (name, medians[name][0]))
EOF
