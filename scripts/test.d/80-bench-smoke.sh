# Benchmarks: a very short run of the suite so that it keeps building and
# running (its figures mean nothing at this length; scripts/bench measures).
# Built without tests, so the benchmarks' own build of the reference is used.
# Each alternative of the filter must have run at least one benchmark: a
# renamed case would otherwise leave the smoke run quietly shorter, down to
# nothing.
source "$(dirname "$0")/../lib.sh"
dir="$root/build/ci/bench-smoke"
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DVANTREL_BUILD_BENCHMARKS=ON \
  -DVANTREL_BUILD_TESTS=OFF -DVANTREL_BUILD_TOOLS=OFF >"$dir.configure.log" 2>&1 ||
  { cat "$dir.configure.log"; exit 1; }
cmake --build "$dir" -j "$jobs" --target vantrel_benchmarks vantrel_timing memory_probe kernel_placement \
  >"$dir.build.log" 2>&1 || { tail -50 "$dir.build.log"; exit 1; }
patterns=('/1000/' 'GriffithsDominantCycle\(10,48,40\)/5000/library' 'GriffithsPredictor\(10')
filter=$(IFS='|'; echo "${patterns[*]}")
results="$dir.results.json"
rm -f "$results"
"$dir/bench/vantrel_benchmarks" --benchmark_min_time=0.01 --benchmark_filter="$filter" \
  --benchmark_out="$results" --benchmark_out_format=json ||
  { echo "bench-smoke: vantrel_benchmarks failed (exit $?)"; exit 1; }
python3 - "$results" "${patterns[@]}" <<'PY' || exit 1
import json, re, sys
results, patterns = sys.argv[1], sys.argv[2:]
names = [b["name"] for b in json.load(open(results))["benchmarks"]]
missing = [p for p in patterns if not any(re.search(p, n) for n in names)]
for p in patterns:
    print(f"bench-smoke: {sum(1 for n in names if re.search(p, n))} benchmarks ran for {p}")
if missing:
    print("bench-smoke: FAILED: no benchmark matches " + ", ".join(missing))
sys.exit(1 if missing or not names else 0)
PY
# Every kernel at every heap placement, one call each: the program fails
# when the library's blocks did not get the placement it reports.
"$dir/bench/kernel_placement" 1 >"$dir.kernels.log" 2>&1 ||
  { cat "$dir.kernels.log"; echo "bench-smoke: kernel_placement failed"; exit 1; }
echo "bench-smoke: kernel_placement ran $(grep -c ' B ' "$dir.kernels.log") kernel and placement rows"
