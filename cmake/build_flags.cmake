# How the code is compiled: the build type, the hardening flags of the
# distribution and what keeps a first build quick on a small machine.
# Included from the top-level CMakeLists.txt after project(), before any
# target.

# The default is an optimised build without debug information: the first
# build of a new checkout is mostly the compiler, and debug information adds
# a fifth to it. Debian builds with -O2, and so does Release here; -O3 costs
# compile time for nothing the programs would notice. A value set by hand
# stays.
if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type: Release, RelWithDebInfo, Debug or MinSizeRel" FORCE)
endif()
if(CMAKE_CXX_FLAGS_RELEASE STREQUAL "-O3 -DNDEBUG")
  set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags used by the CXX compiler during RELEASE builds." FORCE)
endif()

# The hardening of Debian's own builds: stack protector, read-only
# relocations bound at start, position-independent executables, and the
# checked variants of the C library's string and memory functions. Those
# need optimisation, and the sanitizers check the same calls better than
# they do, so the sanitizer and fuzz builds go without them.
option(PELM_HARDEN "Build with the distribution's hardening flags" ON)
if(PELM_HARDEN)
  add_compile_options(-fstack-protector-strong)
  if(NOT PELM_SANITIZE AND NOT PELM_FUZZ)
    add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  endif()
  add_link_options(LINKER:-z,relro LINKER:-z,now)
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()

# A static library needs no other library built before its own objects;
# without this, make waits for every layer below before it starts on one.
set(CMAKE_OPTIMIZE_DEPENDENCIES ON)
