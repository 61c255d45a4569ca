# Cross-build of Vantrel.dll for 32-bit x86 Windows with mingw-w64 (Debian
# g++-mingw-w64-i686); tests under wine (wine, wine32:i386).
set(CMAKE_SYSTEM_PROCESSOR x86)
set(VANTREL_MINGW_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
