# R package: the tarball built by R CMD build from a clean copy of r/ (which
# follows its links into the library's sources), then R CMD check --as-cran
# offline, which installs it, runs its tests and builds its vignette. The
# stage fails unless the check ends with "Status: OK": no NOTE, no WARNING.
# Also: the package's version is CMake's, its Rd pages are what roxygen2
# writes from the table now, and its tool fixtures are what the tool writes.
source "$(dirname "$0")/../lib.sh"
set -uo pipefail
dir=$root/build/ci/r
rm -rf "$dir"
mkdir -p "$dir/lib" "$dir/copy"
# Offline. --as-cran turns the future-timestamps check back on, and with it
# a look-up of the time on the network; the system clock is trusted instead
# (the files' times are still compared with it).
export _R_CHECK_CRAN_INCOMING_REMOTE_=false _R_CHECK_CRAN_INCOMING_=false \
  _R_CHECK_FUTURE_FILE_TIMESTAMPS_=false _R_CHECK_SYSTEM_CLOCK_=false \
  R_LIBS_USER=/nonexistent MAKEFLAGS=-j$jobs

# A copy of the tracked files only, as a clean clone has them.
(cd "$root" && git ls-files -z | tar --null -T - -cf -) | tar -xf - -C "$dir/copy"

version=$(sed -n 's/^project(Vantrel VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
check "DESCRIPTION has CMake's version $version" \
  grep -qx "Version: $version" "$dir/copy/r/DESCRIPTION"

build() {
  (cd "$dir" && R CMD build copy/r) >"$dir/build.log" 2>&1 || { cat "$dir/build.log"; return 1; }
  tarball=$(ls "$dir"/vantrel_*.tar.gz)
  # Self-contained: the library's sources are in it, not links to them.
  tar -tzvf "$tarball" >"$dir/contents.txt"
  ! grep -q '^l' "$dir/contents.txt" &&
    grep -q 'vantrel/src/vantrel/stream/stream_api.cpp$' "$dir/contents.txt" &&
    grep -q 'vantrel/inst/extdata/prices.csv$' "$dir/contents.txt" &&
    grep -q 'vantrel/tests/testthat/states/highpass_48.state$' "$dir/contents.txt"
}
check "R CMD build gives a self-contained tarball" build
tarball=$(ls "$dir"/vantrel_*.tar.gz 2>/dev/null)
[ -n "$tarball" ] && echo "tarball: $(basename "$tarball"), $(stat -c %s "$tarball") bytes"

# The native tool and stream library, and the program that saves states with
# it for the package's test of their continuation (run inside the check).
native() {
  cmake -S "$root" -B "$dir/tool" -DCMAKE_BUILD_TYPE=Release -DVANTREL_BUILD_TESTS=OFF \
    >"$dir/tool.configure.log" 2>&1 || { cat "$dir/tool.configure.log"; return 1; }
  cmake --build "$dir/tool" -j "$jobs" --target vantrel_cli vantrel_stream \
    >"$dir/tool.build.log" 2>&1 || { tail -50 "$dir/tool.build.log"; return 1; }
  cc -O2 -I"$root/include" -o "$dir/save_states" "$root/js/test/native/save_states.c" \
    -L"$dir/tool/src" -lvantrel_stream -Wl,-rpath,"$dir/tool/src"
}
check "the native tool, stream library and state saver build" native
export VANTREL_NATIVE_SAVER=$dir/save_states

# Skips the package's tests may show, one extended regex per line; any other
# skip fails the stage, so that a test that could not run never passes.
allowed_skips=()

r_check() {
  local start=$SECONDS
  (cd "$dir" && R CMD check --as-cran --no-manual -o "$dir" "$tarball") >"$dir/check.log" 2>&1
  local status_line
  status_line=$(grep '^Status:' "$dir/check.log" | tail -1)
  echo "R CMD check: ${status_line:-no status line} ($((SECONDS - start)) s)"
  [ "$status_line" = "Status: OK" ] || { tail -60 "$dir/check.log"; return 1; }
  local results=$dir/vantrel.Rcheck/tests/testthat.Rout
  echo "R tests: $(grep -o '\[ FAIL [0-9]* | WARN [0-9]* | SKIP [0-9]* | PASS [0-9]* \]' "$results" | tail -1)"
  local unexpected=0 reason pattern allowed
  while IFS= read -r reason; do
    allowed=0
    for pattern in "${allowed_skips[@]}"; do grep -Eq -- "$pattern" <<<"$reason" && allowed=1; done
    [ $allowed -eq 1 ] || { echo "R tests: unexpected skip: $reason"; unexpected=$((unexpected + 1)); }
  done < <(grep -E '^• .*\([0-9]+\)$|Reason: ' "$results")
  [ $unexpected -eq 0 ]
}
check "R CMD check --as-cran: Status: OK" r_check

# The Rd pages from the installed package's table, as roxygen2 writes them.
rd_current() {
  R CMD INSTALL -l "$dir/lib" "$tarball" >"$dir/install.log" 2>&1 || { cat "$dir/install.log"; return 1; }
  cp -r "$dir/copy/r" "$dir/roxygen"
  (cd "$dir/roxygen" && R_LIBS="$dir/lib" Rscript -e 'roxygen2::roxygenise()') \
    >"$dir/roxygen.log" 2>&1 || { cat "$dir/roxygen.log"; return 1; }
  diff -r "$dir/copy/r/man" "$dir/roxygen/man" && diff "$dir/copy/r/NAMESPACE" "$dir/roxygen/NAMESPACE"
}
check "man/ and NAMESPACE are what roxygen2 writes" rd_current

# The fixtures of the tool's bits, written afresh by the built tool.
fixtures_current() {
  "$root/r/tools/make_tool_fixtures.sh" "$dir/tool/tools/vantrel" "$dir/fixtures" >/dev/null &&
    diff -r "$root/r/tests/testthat/fixtures/tool" "$dir/fixtures"
}
check "the tool fixtures are what the tool writes now" fixtures_current

echo "r: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
