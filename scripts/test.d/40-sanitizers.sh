# The whole test suite built with AddressSanitizer (LeakSanitizer included)
# and UndefinedBehaviorSanitizer, library and tests alike. Negative Counts
# ask for the largest allocation, which must come back null, not abort.
source "$(dirname "$0")/../lib.sh"
export ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
build_and_test asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_SANITIZE="address;undefined" \
  -DVANTREL_BUILD_BENCHMARKS=OFF
