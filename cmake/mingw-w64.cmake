# Cross-builds the project for 64-bit Windows with Debian's mingw-w64
# compilers (the POSIX-threads flavour, which std::thread and the C++17
# library need). Test programs run under wine.
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
#         -DKORVAN_WINDOWS_DEPS=<prefix>
#
# KORVAN_WINDOWS_DEPS is a prefix holding what the Windows build finds with
# find_package: GoogleTest built for Windows, and the header-only CLI11 and
# nlohmann-json (their headers and package files only, so that no Linux
# system header reaches the Windows build). scripts/test.sh --windows makes it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KORVAN_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KORVAN_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KORVAN_MINGW}-g++-posix)

# Libraries, headers and packages only from the compiler's own tree and the
# deps prefix; programs (cmake, wine) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${KORVAN_MINGW})
if(KORVAN_WINDOWS_DEPS)
  list(APPEND CMAKE_FIND_ROOT_PATH ${KORVAN_WINDOWS_DEPS})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# wine64 lives in wine's library folder, not on the PATH.
find_program(KORVAN_WINE NAMES wine64 wine PATHS /usr/lib/wine /usr/lib/x86_64-linux-gnu/wine NO_CACHE)
if(KORVAN_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KORVAN_WINE})
endif()
