# Cross-build of Vantrel.dll for 64-bit x86 Windows with mingw-w64 (Debian
# g++-mingw-w64-x86-64); tests under 64-bit wine (wine64).
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(VANTREL_MINGW_PREFIX x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
