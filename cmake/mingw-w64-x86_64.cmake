# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix:
# the POSIX thread model, which std::thread and std::mutex need). The programs are linked
# statically, so filefg.exe needs no DLL of the compiler; the tests run under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_triple}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# GCC 12 warns of an overlapping memcpy inside std::string concatenation at -O3, a known
# false alarm of that compiler (GCC bug 105651); the native build at -O2 does not see it.
set(CMAKE_CXX_FLAGS_INIT "-Wno-restrict")

# ctest starts every test program through wine.
find_program(FILEFG_WINE NAMES wine64 wine HINTS /usr/lib/wine /usr/lib64/wine)
if(FILEFG_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${FILEFG_WINE})
endif()
