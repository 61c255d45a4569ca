# The whole test suite built with AddressSanitizer (LeakSanitizer included)
# and UndefinedBehaviorSanitizer, library and tests alike. Negative Counts
# ask for the largest allocation, which must come back null, not abort.
# Then the stream library and its tests once more with clang, whose
# UndefinedBehaviorSanitizer checks more (enum loads among them) and whose
# sanitized shared libraries need their own link options: the tests run
# against the sanitized shared libraries, which the stage lists.
source "$(dirname "$0")/../lib.sh"
export ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# shared_libraries EXECUTABLE...: the project's and the sanitizers' shared
# libraries that the executables load.
shared_libraries() {
  for exe in "$@"; do ldd "$exe"; done |
    awk '$3 ~ /(vantrel|asan|ubsan|clang_rt)/ {print $3}' | sort -u
}

failed=0
build_and_test asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_SANITIZE="address;undefined" \
  -DVANTREL_BUILD_BENCHMARKS=OFF || failed=1
gcc_tests=$(find "$root/build/ci/asan/tests" -type f -name '*_test' -perm -u+x 2>/dev/null)
echo "sanitizers (gcc): the tests loaded these shared libraries:"
shared_libraries $gcc_tests | sed 's/^/  /'

if command -v clang++ >/dev/null; then
  dir="$root/build/ci/asan-clang"
  cmake -S "$root" -B "$dir" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_SANITIZE="address;undefined" \
    -DVANTREL_BUILD_TOOLS=OFF -DVANTREL_BUILD_BENCHMARKS=OFF >"$dir.configure.log" 2>&1 ||
    { cat "$dir.configure.log"; exit 1; }
  # Every test of the stream library: one per tests/stream/*_test.cpp, and
  # the adversarial ones that link it, as far as this build has them.
  known=$(cmake --build "$dir" --target help)
  targets=$( (cd "$root/tests/stream" && ls *_test.cpp | sed 's/\.cpp$//'
              grep -oE 'adversarial_stream_[a-z_]+' <<<"$known") | sort -u |
            while read -r t; do grep -qw -- "$t" <<<"$known" && echo "$t"; done)
  cmake --build "$dir" -j "$jobs" --target $targets >"$dir.build.log" 2>&1 ||
    { tail -50 "$dir.build.log"; exit 1; }
  executables=()
  for target in $targets; do
    exe=$(find "$dir/tests" -type f -name "$target" -perm -u+x | head -1)
    [ -n "$exe" ] && executables+=("$exe")
  done
  [ ${#executables[@]} -gt 0 ] || { echo "sanitizers (clang): no stream test was built"; exit 1; }
  for exe in "${executables[@]}"; do
    if "$exe" >"$exe.log" 2>&1; then
      echo "ok (clang): $(basename "$exe"): $(grep -m1 -oE '[0-9]+ tests? from [0-9]+ test suites? ran' "$exe.log")"
    else
      failed=1
      echo "FAILED (clang): $(basename "$exe")"
      tail -40 "$exe.log"
    fi
  done
  echo "sanitizers (clang): the stream tests loaded these shared libraries:"
  libraries=$(shared_libraries "${executables[@]}")
  sed 's/^/  /' <<<"$libraries"
  grep -q 'asan-clang/src/libvantrel_stream.so' <<<"$libraries" ||
    { failed=1; echo "sanitizers (clang): the tests did not load the sanitized libvantrel_stream"; }
else
  echo "sanitizers: no clang++, so the clang build of the stream tests is left out"
fi
exit $failed
