# WebAssembly: the module built with emscripten (cmake/toolchain-wasm.cmake),
# its power-response kernels under Node, its import and export lists, then
# the npm package's tests (against the reference module, with states saved
# by the native library) and the page in headless Chromium.
source "$(dirname "$0")/../lib.sh"
set -uo pipefail
dir=$root/build/ci/wasm
native=$root/build/ci/wasm-native
mkdir -p "$dir"
# node_tests NAME DIR ARGS...: node --test in DIR; every test ran and passed.
node_tests() {
  local name=$1 where=$2 log=$dir.$1.log
  shift 2
  (cd "$where" && node --test "$@") >"$log" 2>&1
  local status=$? tests skipped fails
  tests=$(sed -n 's/^# tests //p' "$log")
  skipped=$(sed -n 's/^# skipped //p' "$log")
  fails=$(sed -n 's/^# fail //p' "$log")
  grep -E '^# (page ready|module)' "$log"
  if [ $status -ne 0 ] || [ "${tests:-0}" -eq 0 ] || [ "${skipped:-1}" -ne 0 ] || [ "${fails:-1}" -ne 0 ]; then
    grep -E -B2 -A25 '^ *not ok|# SKIP' "$log" | head -120
    echo "$name: exit $status, ${tests:-no} tests, ${fails:-?} failed, ${skipped:-?} skipped"
    return 1
  fi
  echo "$name: $tests tests passed"
}

# The module, copied into js/dist by the package's own build script.
(cd "$root/js" && VANTREL_WASM_BUILD=$dir VANTREL_JOBS=$jobs node scripts/build.mjs) >"$dir.build.log" 2>&1 ||
  { tail -40 "$dir.build.log"; exit 1; }
module=$dir/js/wasm/vantrel.wasm
check "power-response kernels give the direct bits, the cycle spectrum the reference's, in wasm" \
  bash -c "cd '$dir/js/wasm' && ctest --no-tests=error --output-on-failure >'$dir.ctest.log' 2>&1 || { cat '$dir.ctest.log'; false; }"

imports=$(wasm-objdump -x -j Import "$module" | sed -n 's/.*<- //p' | tr '\n' ' ')
check "the module imports only env.emscripten_notify_memory_growth, no Math function (got: $imports)" \
  test "$imports" = "env.emscripten_notify_memory_growth "
reference_imports=$(wasm-objdump -x -j Import "$dir/js/wasm/vantrel_reference.wasm" | sed -n 's/.*<- //p' | tr '\n' ' ')
check "the reference module's exp, cos and sin are compiled in too (imports: $reference_imports)" \
  bash -c "! grep -qiE 'math|exp|cos|sin' <<<'$reference_imports'"
exports=$(wasm-objdump -x -j Export "$module" | sed -n 's/.*-> "\(.*\)"/\1/p')
missing=$(sed -n 's/^[[:space:]]*\([A-Za-z_][A-Za-z0-9_]*\);$/\1/p' "$root/exports/vantrel.map" "$root/exports/vantrel_stream.map" |
  grep -vxF -f <(echo "$exports"))
check "the module exports every name of exports/vantrel.map and vantrel_stream.map${missing:+ (missing: $missing)}" \
  test -z "$missing"
simd=$(wasm-objdump -d "$module" | grep -c 'f64x2\.mul')
check "the dominant cycle's lanes are f64x2 operations ($simd f64x2.mul)" test "$simd" -gt 0
project_version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$dir/CMakeCache.txt")
package_version=$(node -p "require('$root/js/package.json').version")
check "js/package.json's version $package_version is project()'s $project_version" \
  test -n "$project_version" -a "$package_version" = "$project_version"

# The native stream library, for states saved natively and loaded in wasm,
# and the native tool, which runs the page's command lines.
cmake -S "$root" -B "$native" -DCMAKE_BUILD_TYPE=Release -DVANTREL_BUILD_TESTS=OFF -DVANTREL_BUILD_TOOLS=ON \
  >"$native.configure.log" 2>&1 && cmake --build "$native" -j "$jobs" >"$native.build.log" 2>&1 ||
  { tail -40 "$native.configure.log" "$native.build.log"; exit 1; }
cc -O2 -I"$root/include" -o "$native/save_states" "$root/js/test/native/save_states.c" \
  -L"$native/src" -lvantrel_stream -Wl,-rpath,"$native/src" || exit 1
export VANTREL_WASM_BUILD=$dir VANTREL_NATIVE_SAVER=$native/save_states
check "the package's tests" node_tests js "$root/js" test/batch.test.mjs test/stream.test.mjs test/universe.test.mjs test/pack.test.mjs

# The page: its npm dependencies (uPlot, esbuild, puppeteer-core), its build, Chromium.
(cd "$root/web" && npm ci --no-audit --no-fund --loglevel=error && node build.mjs) >"$dir.web-build.log" 2>&1 ||
  { tail -40 "$dir.web-build.log"; exit 1; }
export VANTREL_SCREENSHOT=$dir/web_page.png VANTREL_TOOL=$native/tools/vantrel
check "the page in headless Chromium, and its CSV reading by the shared cases and against the tool" node_tests web "$root/web" test/csv.test.mjs test/csv_cases.test.mjs test/tool_agreement.test.mjs test/types.test.mjs test/page.test.mjs

wasm_gz=$(gzip -9c "$root/js/dist/vantrel.wasm" | wc -c)
js_gz=$(cat "$root/js/vantrel.js" | gzip -9c | wc -c)
page_gz=$(gzip -9c "$root/web/build/app.js" | wc -c)
echo "wasm: sizes gzipped: vantrel.wasm $wasm_gz bytes, vantrel.js $js_gz bytes; the page's script $page_gz bytes"
echo "wasm: $passes passed, $failures failed"
[ "$failures" -eq 0 ] && [ "$passes" -gt 0 ]
