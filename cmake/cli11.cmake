# Command lines: CLI11, header-only. Its package config where there is one,
# else the header alone.
find_package(CLI11 CONFIG QUIET)
if(NOT TARGET CLI11::CLI11)
  find_path(CLI11_INCLUDE_DIR CLI/CLI.hpp)
  if(NOT CLI11_INCLUDE_DIR)
    message(FATAL_ERROR "pelm: libcli11-dev is missing (no CLI/CLI.hpp; tools/deps install programs)")
  endif()
  add_library(CLI11::CLI11 INTERFACE IMPORTED)
  target_include_directories(CLI11::CLI11 INTERFACE ${CLI11_INCLUDE_DIR})
endif()

# pelm_link_cli11(TARGET): TARGET's command-line parser uses CLI11. All of
# CLI11 is compiled into each file that includes it (one file of each
# program, which nothing else includes), and at -O2 that one file takes as
# long as eight others. A command line is parsed once a run, so those files
# are compiled at -O1, which cuts a third of it. (-Os would cut more, but
# there GCC 12 warns wrongly inside its own string header.)
function(pelm_link_cli11 target)
  target_link_libraries(${target} PRIVATE CLI11::CLI11)
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} uses REGEX "^#include <CLI/")
    if(uses)
      set_property(SOURCE ${source} APPEND PROPERTY COMPILE_OPTIONS "$<$<CONFIG:Release,RelWithDebInfo>:-O1>")
    endif()
  endforeach()
endfunction()
