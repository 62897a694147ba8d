# The desktop window (--display window). The layer pelm_window (the loader
# and the SDL-free frame, keys and layout) is always built; what includes
# SDL2 lives in src/window/sdl, outside the layer's glob, and becomes the
# module pelm-window.so only where SDL2 is found, unless PELM_WINDOW is OFF
# (ON insists on it), so the program builds and runs in a terminal without
# SDL2.
set(PELM_WINDOW AUTO CACHE STRING "Build the SDL2 window display: AUTO, ON or OFF")
set_property(CACHE PELM_WINDOW PROPERTY STRINGS AUTO ON OFF)

pelm_layer(window DEPENDS picture system screen services)
target_link_libraries(pelm_window PRIVATE ${CMAKE_DL_LIBS})

set(PELM_WINDOW_BUILT FALSE)
if(NOT PELM_WINDOW STREQUAL "OFF")
  pkg_check_modules(SDL2 QUIET IMPORTED_TARGET sdl2)
  if(SDL2_FOUND)
    set(PELM_WINDOW_BUILT TRUE)
  elseif(PELM_WINDOW STREQUAL "ON")
    message(FATAL_ERROR "pelm: PELM_WINDOW is ON but SDL2 is missing (Debian package libsdl2-dev; tools/deps install window)")
  endif()
endif()

if(PELM_WINDOW_BUILT)
  message(STATUS "Window display: SDL2 ${SDL2_VERSION}")
  include(GNUInstallDirs)
  file(GLOB PELM_WINDOW_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/window/sdl/*.cc)
  list(FILTER PELM_WINDOW_SOURCES EXCLUDE REGEX "(_test|_module)\\.cc$")
  # The window lives in a module the program loads only for --display
  # window: linked in, SDL2 and the libraries under it (X11, Wayland, sound)
  # would be mapped by every run, the terminal's too, and double its
  # resident memory. The module takes its own copy of the layers under it,
  # so they are built position-independent.
  set_target_properties(pelm_common pelm_screen pelm_services pelm_system pelm_files pelm_picture pelm_window
    PROPERTIES POSITION_INDEPENDENT_CODE ON)
  add_library(pelm_window_parts STATIC ${PELM_WINDOW_SOURCES})
  set_target_properties(pelm_window_parts PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_link_libraries(pelm_window_parts PUBLIC pelm_window PkgConfig::SDL2)
  add_library(pelm-window MODULE ${CMAKE_SOURCE_DIR}/src/window/sdl/window_module.cc)
  set_target_properties(pelm-window PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  target_link_libraries(pelm-window PRIVATE pelm_window_parts)
  # Public: the tests of the window run only where it is built.
  target_compile_definitions(pelm_window PUBLIC PELM_HAVE_SDL2)
  set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/window/display.cc APPEND PROPERTY
    COMPILE_DEFINITIONS PELM_WINDOW_MODULE_DIR="${CMAKE_INSTALL_FULL_LIBDIR}/pelm")
else()
  if(PELM_WINDOW STREQUAL "OFF")
    pelm_note("window display: not built (PELM_WINDOW=OFF)")
  else()
    pelm_note("window display: not built (libsdl2-dev missing)")
  endif()
endif()

# The window's tests drive the program on an X server of their own and ask
# it to close its window through Xlib, which SDL2 itself runs on.
function(pelm_window_test_support target)
  if(NOT PELM_WINDOW_BUILT)
    return()
  endif()
  pkg_check_modules(X11 QUIET IMPORTED_TARGET x11)
  target_link_libraries(${target} PUBLIC pelm_window_parts)
  if(X11_FOUND)
    target_link_libraries(${target} PUBLIC PkgConfig::X11)
    target_compile_definitions(${target} PUBLIC PELM_TEST_HAVE_X11)
  endif()
endfunction()
