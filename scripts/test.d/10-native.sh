# Native x86-64 Linux build: the whole test suite.
source "$(dirname "$0")/../lib.sh"
build_and_test native -DCMAKE_BUILD_TYPE=Release
