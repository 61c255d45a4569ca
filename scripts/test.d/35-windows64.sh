# Vantrel.dll for 64-bit x86 Windows hosts, from the same sources and module
# definition, its tests run under 64-bit wine by ctest.
source "$(dirname "$0")/../lib.sh"
export WINEDEBUG=-all WINEPREFIX="$root/build/ci/wineprefix64" WINEARCH=win64
wineboot --init >/dev/null 2>&1 && wineserver -w
build_and_test windows64 -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-x86_64.cmake"
