# Concurrency under ThreadSanitizer: many threads calling all five functions
# at once, and repeated loading and unloading of the library, with the
# library and tests built with -fsanitize=thread.
source "$(dirname "$0")/../lib.sh"
dir="$root/build/ci/tsan"
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_SANITIZE=thread \
  -DVANTREL_BUILD_TOOLS=OFF -DVANTREL_BUILD_BENCHMARKS=OFF >"$dir.configure.log" 2>&1 ||
  { cat "$dir.configure.log"; exit 1; }
cmake --build "$dir" -j "$jobs" --target adversarial_threads adversarial_load_unload \
  >"$dir.build.log" 2>&1 || { tail -50 "$dir.build.log"; exit 1; }
(cd "$dir" && ctest --output-on-failure --no-tests=error -R '^(ConcurrentCalls|LoadUnload)\.')
