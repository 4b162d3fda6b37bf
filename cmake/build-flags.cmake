# The compile and link flags the root options ask for: warnings (errors with FILEFG_WERROR),
# AddressSanitizer with UndefinedBehaviorSanitizer, ThreadSanitizer, the libFuzzer
# instrumentation, the hardening flags of Debian's packages, and ccache as the compiler
# launcher. Included once by the root CMakeLists.txt, before any target is made.

if(MSVC)
  add_compile_options(/W4 /utf-8)
  if(FILEFG_WERROR)
    add_compile_options(/WX)
  endif()
else()
  add_compile_options(-Wall -Wextra)
  if(FILEFG_WERROR)
    add_compile_options(-Werror)
  endif()
endif()

if(FILEFG_SANITIZE AND FILEFG_TSAN)
  message(FATAL_ERROR "FILEFG_SANITIZE and FILEFG_TSAN cannot be on together")
endif()

if(FILEFG_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(FILEFG_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(FILEFG_FUZZ)
  # Everything is instrumented for coverage; only the fuzz targets link libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# The flags Debian builds its packages with: a stack protector, checked string and memory
# functions, position-independent programs, and a read-only relocation table bound at start.
if(FILEFG_HARDENING AND NOT MSVC)
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_compile_options(-fstack-protector-strong)
  # _FORTIFY_SOURCE needs the optimiser; a compiler that sets it itself is not warned twice.
  add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
  if(NOT WIN32)
    add_link_options(-Wl,-z,relro,-z,now)
  endif()
endif()

# ccache, where installed. The base folder makes the cache's keys the same for every clone of
# the project, wherever it lies, so a fresh clone (as CI makes) compiles from the cache.
if(FILEFG_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(FILEFG_CCACHE_PROGRAM ccache)
  if(FILEFG_CCACHE_PROGRAM)
    set(CMAKE_CXX_COMPILER_LAUNCHER
        ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1
        ${FILEFG_CCACHE_PROGRAM})
  endif()
endif()
