# libFuzzer targets, one per exported function, two for the stream
# library and one for the tool's reader of --state files, under AddressSanitizer and UndefinedBehaviorSanitizer. Each runs
# for a bounded time from the committed seed corpus (read only: new inputs go
# to a scratch corpus in the build tree); any crash, sanitizer report or broken contract fails the stage and
# leaves the input in build/ci/fuzz/artifacts.
source "$(dirname "$0")/../lib.sh"
dir="$root/build/ci/fuzz"
seconds=${VANTREL_FUZZ_SECONDS:-20}
cmake -S "$root" -B "$dir" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Release -DVANTREL_BUILD_FUZZERS=ON -DVANTREL_BUILD_TESTS=OFF \
  -DVANTREL_BUILD_TOOLS=OFF -DVANTREL_BUILD_BENCHMARKS=OFF >"$dir.configure.log" 2>&1 ||
  { cat "$dir.configure.log"; exit 1; }
targets=(highpass super_smoother simple_predictor griffiths_predictor griffiths_dominant_cycle)
# The stream library's two fuzzers, in every tree that builds the library.
if cmake --build "$dir" --target help 2>/dev/null | grep -q 'fuzz_stream_load'; then
  targets+=(stream_load stream_sequence tool_state)
else
  echo "fuzz: this tree has no stream library, so fuzz_stream_load and fuzz_stream_sequence are not built"
fi
cmake --build "$dir" -j "$jobs" --target "${targets[@]/#/fuzz_}" >"$dir.build.log" 2>&1 ||
  { tail -50 "$dir.build.log"; exit 1; }

# checked TARGET LOG: what a run checked, from the line each target prints
# at exit (empty if absent): the computed entries compared with the reference
# or the batch function, or for the loader the states that loaded and worked.
checked() {
  if [ "$1" = stream_load ]; then
    sed -n 's/.*, \([0-9]*\) loaded and worked.*/\1/p' "$2" | tail -1
  elif [ "$1" = tool_state ]; then
    sed -n 's/.*, \([0-9]*\) decoded whole.*/\1/p' "$2" | tail -1
  else
    sed -n 's/.*computed entries \([0-9]*\).*/\1/p' "$2" | tail -1
  fi
}
tally() { grep -m1 -E '^(compared|loaded|decoded):' "$1"; }

failed=0
for target in "${targets[@]}"; do
  seeds="$root/fuzz/corpus/$target"
  work="$dir/corpus/$target"
  artifacts="$dir/artifacts/$target"
  rm -rf "$work" && mkdir -p "$work" "$artifacts" "$seeds"
  log="$dir/$target.log"
  # The seed corpus alone, each input once: it must reach computed entries,
  # or the comparison with the reference would check placeholders only.
  "$dir/fuzz/fuzz_$target" -runs=0 "$seeds" >"$dir/$target.seeds.log" 2>&1 ||
    { failed=1; echo "fuzz_$target FAILED on its seed corpus"; tail -30 "$dir/$target.seeds.log"; }
  seed_checked=$(checked "$target" "$dir/$target.seeds.log")
  echo "fuzz_$target seeds: $(tally "$dir/$target.seeds.log")"
  [ "${seed_checked:-0}" -gt 0 ] ||
    { failed=1; echo "fuzz_$target FAILED: its seeds checked nothing (no computed entry, no working state)"; }
  t0=$SECONDS
  "$dir/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "$work" "$seeds" >"$log" 2>&1
  status=$?
  runs=$(grep -oE 'stat::number_of_executed_units: [0-9]+' "$log" | grep -oE '[0-9]+$')
  seed_count=$(find "$seeds" -type f | wc -l)
  new_count=$(find "$work" -type f | wc -l)
  echo "fuzz_$target: ${runs:-?} executions in $((SECONDS - t0)) s; corpus $seed_count seeds + $new_count new; $(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -1)"
  echo "fuzz_$target $(tally "$log")"
  run_checked=$(checked "$target" "$log")
  if [ $status -eq 0 ] && [ "${run_checked:-0}" -eq 0 ]; then
    failed=1
    echo "fuzz_$target FAILED: checked nothing (no computed entry, no working state)"
  fi
  if [ $status -ne 0 ]; then
    failed=1
    echo "fuzz_$target FAILED (exit $status); input saved in $artifacts"
    grep -m1 -B2 -A30 -E 'ERROR|contract broken|runtime error|deadly signal' "$log" | head -60
  fi
done
[ $failed -eq 0 ] && echo "fuzzing: ${#targets[@]} targets, no findings"
exit $failed
