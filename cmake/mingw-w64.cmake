# Shared part of the mingw-w64 toolchain files: the caller sets
# VANTREL_MINGW_PREFIX (i686-w64-mingw32 or x86_64-w64-mingw32) and
# CMAKE_SYSTEM_PROCESSOR. Tests run under wine through CMake's emulator
# setting, so ctest drives them as on any other build.
set(CMAKE_SYSTEM_NAME Windows)

# The posix threading flavour: the test framework needs std::mutex. The
# library itself uses no threads and links its runtime support statically.
set(CMAKE_C_COMPILER ${VANTREL_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VANTREL_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VANTREL_MINGW_PREFIX}-windres)
set(CMAKE_DLLTOOL ${VANTREL_MINGW_PREFIX}-dlltool)
set(CMAKE_OBJDUMP ${VANTREL_MINGW_PREFIX}-objdump)
set(CMAKE_FIND_ROOT_PATH /usr/${VANTREL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(VANTREL_WINE NAMES wine)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VANTREL_WINE})
