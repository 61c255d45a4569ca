# The installed package: build (tests off) and install to a temporary prefix,
# then build the C consumer outside the tree with find_package(Vantrel) and
# with pkg-config, run both, and check the installed library's exports and
# soname.
source "$(dirname "$0")/../lib.sh"
set -euo pipefail
dir=$root/build/ci/install
prefix=$dir/prefix
rm -rf "$dir"
mkdir -p "$dir"
passes=0
failures=0
check() {  # check DESCRIPTION COMMAND...: runs a check and counts it
  if "${@:2}"; then
    echo "ok: $1"
    passes=$((passes + 1))
  else
    echo "FAILED: $1"
    failures=$((failures + 1))
  fi
}

cmake -S "$root" -B "$dir/build" -DCMAKE_BUILD_TYPE=Release -DVANTREL_BUILD_TESTS=OFF \
  >"$dir/configure.log" 2>&1 || { cat "$dir/configure.log"; exit 1; }
cmake --build "$dir/build" -j "$jobs" >"$dir/build.log" 2>&1 || { tail -50 "$dir/build.log"; exit 1; }
cmake --install "$dir/build" --prefix "$prefix" >"$dir/install.log" 2>&1 ||
  { cat "$dir/install.log"; exit 1; }
libdir=$(dirname "$(find "$prefix" -name 'libvantrel.so.1' | head -1)")

expected_output="dominant cycle: 20 samples"
consumer_ok() {  # consumer_ok BINARY: runs it (it checks itself) and its output
  local out
  out=$("$1") && grep -qx "$expected_output" <<<"$out"
}

# The consumer is copied out of the tree so that nothing of the source tree
# can leak into its build.
cp -r "$root/examples/consumer" "$dir/consumer-src"
check "find_package(Vantrel) consumer builds" \
  bash -c "cmake -S '$dir/consumer-src' -B '$dir/consumer-cmake' -DCMAKE_PREFIX_PATH='$prefix' \
             >'$dir/consumer-cmake.log' 2>&1 && cmake --build '$dir/consumer-cmake' \
             >>'$dir/consumer-cmake.log' 2>&1 || { cat '$dir/consumer-cmake.log'; false; }"
check "find_package(Vantrel) consumer runs" consumer_ok "$dir/consumer-cmake/consumer"
check "pkg-config consumer builds" \
  bash -c "PKG_CONFIG_PATH='$libdir/pkgconfig' make -s -C '$dir/consumer-src' consumer"
check "pkg-config consumer runs" \
  bash -c "LD_LIBRARY_PATH='$libdir' '$dir/consumer-src/consumer' | grep -qx '$expected_output'"

# Every defined dynamic symbol but the version node (type A), whatever its
# type, without its version suffix.
exports=$(nm -D --defined-only "$libdir/libvantrel.so.1" | awk '$2 != "A" { sub(/@.*/, "", $3); print $3 }' |
  sort | tr '\n' ' ')
check "exports exactly the five functions (got: $exports)" \
  test "$exports" = "GriffithsDominantCycle GriffithsPredictor Highpass SimplePredictor SuperSmoother "
soname=$(readelf -d "$libdir/libvantrel.so.1" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
check "soname is libvantrel.so.1 (got: $soname)" test "$soname" = libvantrel.so.1
check "header, tool, CMake package and vantrel.pc installed" test -f "$prefix/include/vantrel.h" \
  -a -x "$prefix/bin/vantrel" -a -f "$libdir/cmake/Vantrel/VantrelConfig.cmake" \
  -a -f "$libdir/cmake/Vantrel/VantrelConfigVersion.cmake" \
  -a -f "$libdir/cmake/Vantrel/VantrelTargets.cmake" -a -f "$libdir/pkgconfig/vantrel.pc"
check "installed tool runs from the prefix" bash -c "'$prefix/bin/vantrel' demo >/dev/null"

echo "install: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
