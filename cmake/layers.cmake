# pelm_layer(NAME [DEPENDS LAYER...]) makes the library pelm_NAME from the
# sources of src/NAME (tests apart) and lets it see the headers of NAME and
# of the layers it depends on, nothing else.
#
# Each layer's headers are reached through a folder of the build that holds
# one link, NAME -> src/NAME, so "#include "NAME/x.h"" resolves only where
# that folder is on the include path. A layer gets its own folder and, by
# linking, those of its dependencies; an include of a layer above it finds
# no such file and the build stops there.
function(pelm_layer name)
  cmake_parse_arguments(LAYER "" "" "DEPENDS" ${ARGN})
  set(view ${CMAKE_BINARY_DIR}/layers/${name})
  file(MAKE_DIRECTORY ${view})
  if(NOT EXISTS ${view}/${name})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${name} ${view}/${name} SYMBOLIC)
  endif()

  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${name}/*.cc)
  list(FILTER sources EXCLUDE REGEX "(_test|_main)\\.cc$")
  add_library(pelm_${name} STATIC ${sources})
  # The one list of the layers, for the builds that treat them all alike
  # (the fuzzers' coverage hooks).
  set_property(GLOBAL APPEND PROPERTY PELM_LAYERS ${name})
  target_include_directories(pelm_${name} PUBLIC ${view})
  foreach(dep IN LISTS LAYER_DEPENDS)
    target_link_libraries(pelm_${name} PUBLIC pelm_${dep})
  endforeach()
endfunction()
