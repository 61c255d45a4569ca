# The native test executables under valgrind memcheck: invalid reads and
# writes, uses of uninitialized values, and leaks (--leak-check=full) fail
# the stage. Reuses the native stage's build when present. VANTREL_TEST_QUICK
# shortens the long differential tables; the test of the largest StepsAhead
# (2^31 steps) is left to the other stages.
source "$(dirname "$0")/../lib.sh"
dir="$root/build/ci/native"
if [ -f "$dir/CTestTestfile.cmake" ]; then
  # Up to date after the native stage; brought up to date when run alone.
  cmake --build "$dir" -j "$jobs" >"$root/build/ci/valgrind.build.log" 2>&1 ||
    { tail -50 "$root/build/ci/valgrind.build.log"; exit 1; }
else
  dir="$root/build/ci/valgrind"
  cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release >"$dir.configure.log" 2>&1 ||
    { cat "$dir.configure.log"; exit 1; }
  cmake --build "$dir" -j "$jobs" >"$dir.build.log" 2>&1 || { tail -50 "$dir.build.log"; exit 1; }
fi
logs="$root/build/ci/valgrind-logs"
rm -rf "$logs" && mkdir -p "$logs"

# One run per executable that ctest knows in the build tree: GoogleTest
# executables once with every test, other programs with their own arguments.
(cd "$dir" && ctest --show-only=json-v1) >"$logs/tests.json" || exit 1
python3 - "$dir" "$logs/tests.json" >"$logs/commands" <<'PY' || exit 1
import json, shlex, sys
build, listing = sys.argv[1], sys.argv[2]
runs = {}
for test in json.load(open(listing))["tests"]:
    command = test.get("command") or []
    if not command or not command[0].startswith(build + "/"):
        continue
    directory = next((p["value"] for p in test.get("properties", [])
                      if p["name"] == "WORKING_DIRECTORY"), build)
    filters = [a for a in command[1:] if a.startswith("--gtest_filter=")]
    if not filters:
        runs.setdefault((directory, *command), True)
    elif not filters[0].startswith("--gtest_filter=StepsAheadLimit."):
        runs.setdefault((directory, command[0], "--gtest_filter=-StepsAheadLimit.*"), True)
# Each line: the directory ctest runs the test in, then the command.
for directory, *run in runs:
    print(shlex.quote(directory), shlex.join(run))
PY

export VANTREL_TEST_QUICK=1
# nouserintercepts: memcheck replaces only the C library's malloc, so the
# allocation-failure test's own malloc and free (which forward to it) stay in
# place and memcheck still sees every block.
run_one() {
  eval "set -- $1"  # the directory, then the command's words
  local directory=$1
  shift
  local name t0=$SECONDS
  name=$(basename "$1")-$(printf '%s ' "$@" | md5sum | cut -c1-6)
  if (cd "$directory" && valgrind --tool=memcheck --error-exitcode=1 \
        --suppressions="$root/tests/adversarial/valgrind.supp" \
        --soname-synonyms=somalloc=nouserintercepts --leak-check=full \
        --show-leak-kinds=definite,indirect,possible --errors-for-leak-kinds=definite,indirect,possible \
        --num-callers=30 --log-file="$logs/$name.valgrind" "$@") >"$logs/$name.out" 2>&1; then
    echo "valgrind clean: $(basename "$1") ($((SECONDS - t0)) s, $(grep -m1 -oE 'ERROR SUMMARY: [0-9]+ errors' "$logs/$name.valgrind"))"
  else
    echo "valgrind FAILED: $* ($((SECONDS - t0)) s)"
    tail -40 "$logs/$name.out"
    grep -B2 -A25 -m3 -E 'Invalid|uninitialised|definitely lost|indirectly lost|possibly lost' "$logs/$name.valgrind" | head -120
    return 1
  fi
}
export -f run_one
export logs root
count=$(wc -l <"$logs/commands")
echo "valgrind: $count executables, $jobs at a time"
# A build that registered no program (or a listing that changed shape) would
# otherwise pass here having checked nothing.
[ "$count" -gt 0 ] || { echo "valgrind: FAILED: no programs found in $dir"; exit 1; }
xargs -d '\n' -P "$jobs" -I{} bash -c 'run_one "$1"' _ {} <"$logs/commands"
status=$?
[ $status -eq 0 ] && echo "valgrind: $count executables clean" || echo "valgrind: failures (logs in $logs)"
exit $status
