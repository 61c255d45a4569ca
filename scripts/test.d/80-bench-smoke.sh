# Benchmarks: a very short run of the suite so that it keeps building and
# running (its figures mean nothing at this length; scripts/bench measures).
# Built without tests, so the benchmarks' own build of the reference is used.
source "$(dirname "$0")/../lib.sh"
dir="$root/build/ci/bench-smoke"
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DVANTREL_BUILD_BENCHMARKS=ON \
  -DVANTREL_BUILD_TESTS=OFF -DVANTREL_BUILD_TOOLS=OFF >"$dir.configure.log" 2>&1 ||
  { cat "$dir.configure.log"; exit 1; }
cmake --build "$dir" -j "$jobs" --target vantrel_benchmarks vantrel_timing memory_probe \
  >"$dir.build.log" 2>&1 || { tail -50 "$dir.build.log"; exit 1; }
"$dir/bench/vantrel_benchmarks" --benchmark_min_time=0.01 \
  --benchmark_filter='/1000/|GriffithsDominantCycle\(10,48,40\)/5000/library|GriffithsPredictor\(10'
