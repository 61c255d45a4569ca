# The product: Vantrel.dll for 32-bit x86 Windows, cross-built with mingw-w64,
# its tests run under wine by ctest.
source "$(dirname "$0")/../lib.sh"
export WINEDEBUG=-all WINEPREFIX="$root/build/ci/wineprefix32" WINEARCH=win32
# Create the prefix once, before parallel tests would race to create it.
wineboot --init >/dev/null 2>&1 && wineserver -w
build_and_test windows32 -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-i686.cmake"
