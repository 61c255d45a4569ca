# WebAssembly build with Debian's emscripten: the same sources and the same
# floating-point flags (FloatingPoint.cmake) compiled to wasm32, where double
# arithmetic is IEEE 754 with no fused multiply-add and no x87, and exp, cos
# and sin are emscripten's libc compiled into the module. The JavaScript
# package (js/) and the page (web/) take their module from this build.
#
#   cmake -S . -B build/wasm -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-wasm.cmake
#
# Emscripten's own toolchain file does the work; it is found beside emcc.
find_program(VANTREL_EMCC NAMES emcc REQUIRED)
set(_vantrel_emscripten_roots /usr/share/emscripten $ENV{EMSCRIPTEN})
get_filename_component(_vantrel_emcc_dir "${VANTREL_EMCC}" REALPATH)
get_filename_component(_vantrel_emcc_dir "${_vantrel_emcc_dir}" DIRECTORY)
list(APPEND _vantrel_emscripten_roots ${_vantrel_emcc_dir})
find_file(VANTREL_EMSCRIPTEN_TOOLCHAIN Emscripten.cmake
  PATHS ${_vantrel_emscripten_roots} PATH_SUFFIXES cmake/Modules/Platform
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)

# Emscripten calls its processor "x86" unless told otherwise, which would
# give the module the 32-bit x86 flags of FloatingPoint.cmake.
set(EMSCRIPTEN_SYSTEM_PROCESSOR wasm32)
include(${VANTREL_EMSCRIPTEN_TOOLCHAIN})

# 128-bit SIMD: the dominant cycle's period lanes (two doubles each) become
# f64x2 operations, which round lane by lane exactly as scalar ones do.
# Every current browser and Node 16.4 on run it.
option(VANTREL_WASM_SIMD "Compile with WebAssembly SIMD (-msimd128)" ON)
if(VANTREL_WASM_SIMD)
  set(CMAKE_C_FLAGS_INIT "-msimd128")
  set(CMAKE_CXX_FLAGS_INIT "-msimd128")
endif()

# The native test suite and the tool need what a wasm module has not (dlopen,
# guard pages, threads, files); js/wasm has this build's own tests.
set(VANTREL_BUILD_TESTS OFF CACHE BOOL "Build the test suite")
set(VANTREL_BUILD_TOOLS OFF CACHE BOOL "Build the vantrel command-line tool")
