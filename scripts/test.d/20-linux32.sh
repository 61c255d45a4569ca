# 32-bit x86 Linux build (-m32, SSE2 arithmetic): the 32-bit arithmetic rules.
source "$(dirname "$0")/../lib.sh"
build_and_test linux32 -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-linux-i686.cmake"
