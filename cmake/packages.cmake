# Finding what the build needs, and saying by the Debian package's name what
# is missing (tools/deps installs them all; its groups hold the same names).
# The lines that start "pelm: " are the ones the Makefile passes on from
# the configure run.

function(pelm_note text)
  message(STATUS "pelm: ${text}")
endfunction()

find_package(PkgConfig QUIET)
if(NOT PKG_CONFIG_FOUND)
  message(FATAL_ERROR "pelm: pkg-config is missing (Debian package pkg-config; tools/deps install programs)")
endif()

# pelm_require_module(PREFIX MODULE... PACKAGE DEBIAN-PACKAGE): the
# pkg-config modules as the imported target PkgConfig::PREFIX, or a stop
# that names the package which brings them.
function(pelm_require_module prefix)
  cmake_parse_arguments(ARG "" "PACKAGE" "" ${ARGN})
  pkg_check_modules(${prefix} QUIET IMPORTED_TARGET ${ARG_UNPARSED_ARGUMENTS})
  if(NOT ${prefix}_FOUND)
    message(FATAL_ERROR "pelm: ${ARG_PACKAGE} is missing (pkg-config finds no ${ARG_UNPARSED_ARGUMENTS}; "
      "tools/deps install programs)")
  endif()
endfunction()
