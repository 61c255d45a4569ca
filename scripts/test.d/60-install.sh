# The installed package: build (tests off) and install to a temporary prefix,
# then build the C consumers outside the tree with find_package(Vantrel) (and
# install them elsewhere) and with pkg-config, run every one of them with no
# loader path set, and check the installed libraries' exports, sonames and
# version.
source "$(dirname "$0")/../lib.sh"
set -euo pipefail
# The consumers must start through their own rpath; an inherited loader
# path could hide a missing one.
unset LD_LIBRARY_PATH
dir=$root/build/ci/install
prefix=$dir/prefix
rm -rf "$dir"
mkdir -p "$dir"

cmake -S "$root" -B "$dir/build" -DCMAKE_BUILD_TYPE=Release -DVANTREL_BUILD_TESTS=OFF \
  >"$dir/configure.log" 2>&1 || { cat "$dir/configure.log"; exit 1; }
cmake --build "$dir/build" -j "$jobs" >"$dir/build.log" 2>&1 || { tail -50 "$dir/build.log"; exit 1; }
cmake --install "$dir/build" --prefix "$prefix" >"$dir/install.log" 2>&1 ||
  { cat "$dir/install.log"; exit 1; }
libdir=$(dirname "$(find "$prefix" -name 'libvantrel.so.1' | head -1)")

batch_output="dominant cycle: 20 samples"
stream_output="stream dominant cycle: [0-9]+ samples at the end, 0 of [0-9]+ samples differ from the batch"
libraries=(libvantrel.so.1 libvantrel_stream.so.1)

# resolves BINARY LIBRARY...: the loader takes each LIBRARY from the prefix,
# not from another copy.
resolves() {
  local binary=$1 library path
  shift
  for library; do
    path=$(ldd "$binary" | awk -v l="$library" '$1 == l { print $3 }')
    if [ -z "$path" ] || [ "$(realpath "$path")" != "$(realpath "$libdir/$library")" ]; then
      echo "$binary: $library resolves to ${path:-nothing}, not $libdir/$library"
      return 1
    fi
  done
}
# runs BINARY PATTERN LIBRARY...: the program exits 0, prints a line that is
# PATTERN, and takes each LIBRARY from the prefix.
runs() {
  local binary=$1 pattern=$2 out status=0
  shift 2
  out=$("$binary" 2>&1) || status=$?
  if [ $status -ne 0 ]; then
    printf '%s exited with %d:\n%s\n' "$binary" $status "$out"
    return 1
  fi
  grep -Eqx "$pattern" <<<"$out" || { printf '%s printed:\n%s\n' "$binary" "$out"; return 1; }
  resolves "$binary" "$@"
}
logged() {  # logged LOG COMMAND...: runs it quietly, shows the log on failure
  "${@:2}" >>"$1" 2>&1 || { cat "$1"; return 1; }
}

# The consumers are copied out of the tree so that nothing of the source
# tree can leak into their build.
src=$dir/consumer-src
cp -r "$root/examples/consumer" "$src"
cmake_consumers() {
  logged "$dir/consumer-cmake.log" cmake -S "$src" -B "$dir/consumer-cmake" \
    -DCMAKE_PREFIX_PATH="$prefix" &&
    logged "$dir/consumer-cmake.log" cmake --build "$dir/consumer-cmake" &&
    logged "$dir/consumer-cmake.log" cmake --install "$dir/consumer-cmake" --prefix "$dir/consumer-prefix"
}
check "find_package(Vantrel) consumers build and install" cmake_consumers
check "find_package(Vantrel) consumer runs" \
  runs "$dir/consumer-cmake/consumer" "$batch_output" libvantrel.so.1
check "find_package(Vantrel) consumer runs once installed" \
  runs "$dir/consumer-prefix/bin/consumer" "$batch_output" libvantrel.so.1
check "find_package(Vantrel) stream consumer runs" \
  runs "$dir/consumer-cmake/stream_consumer" "$stream_output" "${libraries[@]}"
check "find_package(Vantrel) stream consumer runs once installed" \
  runs "$dir/consumer-prefix/bin/stream_consumer" "$stream_output" "${libraries[@]}"
check "pkg-config consumers build" logged "$dir/consumer-pkg-config.log" \
  env PKG_CONFIG_PATH="$libdir/pkgconfig" make -C "$src" consumer stream_consumer
check "pkg-config consumer runs" runs "$src/consumer" "$batch_output" libvantrel.so.1
check "pkg-config stream consumer runs" runs "$src/stream_consumer" "$stream_output" "${libraries[@]}"

# Every defined dynamic symbol but the version node (type A), whatever its
# type, without its version suffix.
exports() {
  nm -D --defined-only "$1" | awk '$2 != "A" { sub(/@.*/, "", $3); print $3 }' | sort | tr '\n' ' '
}
soname() {
  readelf -d "$1" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p'
}
got=$(exports "$libdir/libvantrel.so.1")
check "libvantrel exports exactly the five functions (got: $got)" \
  test "$got" = "GriffithsDominantCycle GriffithsPredictor Highpass SimplePredictor SuperSmoother "
got=$(soname "$libdir/libvantrel.so.1")
check "soname is libvantrel.so.1 (got: $got)" test "$got" = libvantrel.so.1

check "tool, CMake package and both .pc files installed" test -x "$prefix/bin/vantrel" \
  -a -f "$libdir/cmake/Vantrel/VantrelConfig.cmake" \
  -a -f "$libdir/cmake/Vantrel/VantrelConfigVersion.cmake" \
  -a -f "$libdir/cmake/Vantrel/VantrelTargets.cmake" -a -f "$libdir/pkgconfig/vantrel.pc" \
  -a -f "$libdir/pkgconfig/vantrel_stream.pc"
# Every public header of the tree is installed, and each compiles on its own
# from the prefix alone: C headers as C and C++, C++ headers as C++17.
headers_installed() {
  local header n=0
  while IFS= read -r header; do
    n=$((n + 1))
    cmp -s "$root/include/$header" "$prefix/include/$header" ||
      { echo "include/$header: not installed as it is"; return 1; }
    case $header in
      *.h) echo "#include <$header>" | cc -std=c99 -Wall -Werror -fsyntax-only -I"$prefix/include" -x c - &&
             echo "#include <$header>" | c++ -std=c++17 -Wall -Werror -fsyntax-only -I"$prefix/include" -x c++ - ;;
      *) echo "#include <$header>" | c++ -std=c++17 -Wall -Werror -fsyntax-only -I"$prefix/include" -x c++ - ;;
    esac || { echo "include/$header does not compile from the prefix"; return 1; }
  done < <(cd "$root/include" && find . -type f -name '*.h*' | sed 's|^\./||' | sort)
  [ $n -gt 0 ]
}
check "every public header installed and compiling from the prefix alone" headers_installed
tool_runs() {
  "$prefix/bin/vantrel" demo >/dev/null && resolves "$prefix/bin/vantrel" libvantrel_stream.so.1
}
check "installed tool runs from the prefix" tool_runs

# The exports are the functions the installed header declares: every
# declaration names its function right after VANTREL_CALL, and the count
# of declarations guards against one the pattern misses.
header=$prefix/include/vantrel_stream.h
declared=$(grep -oE 'VANTREL_CALL +[A-Za-z_][A-Za-z0-9_]* *\(' "$header" |
  sed -E 's/^VANTREL_CALL +//; s/ *\($//' | sort | tr '\n' ' ')
count=$(wc -w <<<"$declared")
check "vantrel_stream.h declares $count functions, one per VANTREL_STREAM_API line" \
  test "$count" -gt 0 -a "$count" -eq "$(grep -cE '^VANTREL_STREAM_API ' "$header")"
got=$(exports "$libdir/libvantrel_stream.so.1")
check "libvantrel_stream exports exactly the functions of vantrel_stream.h (got: $got)" \
  test "$got" = "$declared"
got=$(soname "$libdir/libvantrel_stream.so.1")
check "soname is libvantrel_stream.so.1 (got: $got)" test "$got" = libvantrel_stream.so.1

# One version, project(VERSION) in CMakeLists.txt, read by the tool, the
# library file names, the CMake package and every .pc file.
version=$("$prefix/bin/vantrel" --version | awk '{ print $NF }')
versions_agree() {
  local library pc package
  [[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "tool version: '$version'"; return 1; }
  for library in "${libraries[@]}"; do
    [ "$(basename "$(realpath "$libdir/$library")")" = "${library%.so.*}.so.$version" ] ||
      { echo "$library is $(realpath "$libdir/$library")"; return 1; }
  done
  for pc in "$libdir"/pkgconfig/*.pc; do
    [ "$(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --modversion "$(basename "$pc" .pc)")" = "$version" ] ||
      { echo "$pc: $(grep ^Version "$pc")"; return 1; }
  done
  package=$(sed -n 's/^set(PACKAGE_VERSION "\(.*\)")$/\1/p' "$libdir/cmake/Vantrel/VantrelConfigVersion.cmake")
  [ "$package" = "$version" ] || { echo "CMake package version: '$package'"; return 1; }
}
check "tool, library files, CMake package and .pc files all say version $version" versions_agree

echo "install: $passes passed, $failures failed"
[ "$failures" -eq 0 ] && [ "$passes" -gt 0 ]
