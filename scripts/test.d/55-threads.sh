# Concurrency under ThreadSanitizer: many threads calling all five functions
# at once, repeated loading and unloading of the library, and dominant-cycle
# streams sharing one table opened, updated, cloned and closed from many
# threads, with the libraries and tests built with -fsanitize=thread.
source "$(dirname "$0")/../lib.sh"
dir="$root/build/ci/tsan"
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_SANITIZE=thread \
  -DVANTREL_BUILD_TOOLS=OFF -DVANTREL_BUILD_BENCHMARKS=OFF >"$dir.configure.log" 2>&1 ||
  { cat "$dir.configure.log"; exit 1; }
targets=(adversarial_threads adversarial_load_unload)
tests='ConcurrentCalls|LoadUnload'
# Dominant-cycle streams sharing one table, in every tree with the stream library.
if cmake --build "$dir" --target help 2>/dev/null | grep -q 'adversarial_stream_threads'; then
  targets+=(adversarial_stream_threads)
  tests+='|StreamThreads'
else
  echo "threads: this tree has no stream library, so StreamThreads is not built"
fi
cmake --build "$dir" -j "$jobs" --target "${targets[@]}" \
  >"$dir.build.log" 2>&1 || { tail -50 "$dir.build.log"; exit 1; }
(cd "$dir" && ctest --output-on-failure --no-tests=error -R "^($tests)\.") || exit 1

# The dominant-cycle streams once more with clang's ThreadSanitizer, whose
# shared libraries take the runtime's symbols from the executable.
if command -v clang++ >/dev/null && [[ $tests == *StreamThreads* ]]; then
  dir="$root/build/ci/tsan-clang"
  cmake -S "$root" -B "$dir" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_SANITIZE=thread -DVANTREL_BUILD_TOOLS=OFF \
    -DVANTREL_BUILD_BENCHMARKS=OFF >"$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; exit 1; }
  cmake --build "$dir" -j "$jobs" --target adversarial_stream_threads >"$dir.build.log" 2>&1 ||
    { tail -50 "$dir.build.log"; exit 1; }
  (cd "$dir" && ctest --output-on-failure --no-tests=error -R '^StreamThreads\.') || exit 1
  echo "threads (clang): the stream test loaded $(ldd "$dir/tests/adversarial/adversarial_stream_threads" | awk '$3 ~ /vantrel/ {print $3}' | tr '\n' ' ')"
fi
