# Installation and the Debian packages; included at the end of the top-level
# CMakeLists.txt, after the targets exist.
#
#   cmake -S . -B build -DCMAKE_INSTALL_PREFIX=/usr && cmake --build build
#   DESTDIR=/tmp/stage cmake --install build   # a staged install
#   cd build && cpack                          # pelm_<version>_<arch>.deb and
#                                              # pelm-window_<version>_<arch>.deb
#
# The program looks for its installed help under the prefix it was built
# with (PELM_DATADIR on pelm_help), so the install and the package take
# that same prefix; stage with DESTDIR rather than another --prefix. The
# Makefile's install and package targets see to it.
#
# Two components, one package each: core (pelm: the programs, their manual
# pages, help text and completion) and window (pelm-window: the module
# that alone links SDL2, and through it X11, Wayland and the sound stack).

set(PELM_INSTALL_DATADIR "${CMAKE_INSTALL_DATADIR}/pelm")

install(TARGETS pelm pelm-sensor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT core)
if(TARGET pelm-window)
  install(TARGETS pelm-window LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/pelm COMPONENT window)
endif()
install(FILES pelminfo.doc DESTINATION ${PELM_INSTALL_DATADIR} COMPONENT core)

# bash-completion loads a completion by the command's name, so the one file
# goes in under both.
set(PELM_COMPLETIONS_DIR "${CMAKE_INSTALL_DATADIR}/bash-completion/completions")
foreach(command pelm pelm-sensor)
  install(FILES completion/pelm.bash DESTINATION ${PELM_COMPLETIONS_DIR} RENAME ${command} COMPONENT core)
endforeach()

# Manual pages and the changelog go in compressed as Debian has them: gzip
# at its best, without the name and time of the file, so that the same
# source makes the same package.
find_program(PELM_GZIP gzip REQUIRED)
set(PELM_COMPRESSED_DIR ${CMAKE_BINARY_DIR}/compressed)
set(PELM_COMPRESSED)
foreach(source man/pelm.1 man/pelm-sensor.1 packaging/changelog)
  get_filename_component(name ${source} NAME)
  set(output ${PELM_COMPRESSED_DIR}/${name}.gz)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PELM_COMPRESSED_DIR}
    COMMAND ${PELM_GZIP} -9n -c ${CMAKE_SOURCE_DIR}/${source} > ${output}
    DEPENDS ${CMAKE_SOURCE_DIR}/${source}
    VERBATIM)
  list(APPEND PELM_COMPRESSED ${output})
endforeach()
add_custom_target(pelm_compressed_docs ALL DEPENDS ${PELM_COMPRESSED})
install(FILES ${PELM_COMPRESSED_DIR}/pelm.1.gz ${PELM_COMPRESSED_DIR}/pelm-sensor.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT core)

# Each package carries the licence and the history in its own folder.
foreach(component core window)
  set(package pelm)
  if(component STREQUAL "window")
    if(NOT TARGET pelm-window)
      continue()
    endif()
    set(package pelm-window)
  endif()
  install(FILES packaging/copyright ${PELM_COMPRESSED_DIR}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

# The changelog's newest entry names the version the package is built as.
file(STRINGS packaging/changelog PELM_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT PELM_CHANGELOG_TOP MATCHES "^pelm \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "pelm: packaging/changelog starts with '${PELM_CHANGELOG_TOP}', "
    "not with an entry for version ${PROJECT_VERSION}: add one")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pelm)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "pelm developers <pelm@example.org>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL core)
if(TARGET pelm-window)
  list(APPEND CPACK_COMPONENTS_ALL window)
endif()
set(CPACK_DEBIAN_CORE_PACKAGE_NAME pelm)
set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME pelm-window)
# The window module is built with the program and loaded only by it.
set(CPACK_COMPONENT_WINDOW_DEPENDS core)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

# The first line of each is the package's synopsis; CPack indents the rest
# as Debian wants.
set(CPACK_DEBIAN_CORE_DESCRIPTION
  "driver and inspection program for the PELM tactile sensor
pelm takes frames from the PELM tactile sensor, a pad of 16 by 10
force-sensing elements on a serial line, and shows them as a colour map in
a terminal. It keeps one frame on disk, draws it as a wireframe relief,
checks a new part against the stored one by contact area and measures a
part's edge angle and centre offset.

pelm-sensor simulates the sensor on a pseudo-terminal, for running the
program without the hardware.")
set(CPACK_DEBIAN_WINDOW_DESCRIPTION
  "desktop window display for pelm
The module that lets pelm show its screens in a window of their own on an
X11 or Wayland desktop (pelm --display window) instead of in a terminal.
It is a package of its own because it alone needs SDL2 and the graphics and
sound libraries under it.")

# The run-time libraries' packages come from what the programs link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_CORE_PACKAGE_SUGGESTS "pelm-window, bash-completion")
# The pictures of the screen (pelm relief, pelm map, F12) are drawn with the
# console fonts of console-data, read when they are drawn.
set(CPACK_DEBIAN_CORE_PACKAGE_RECOMMENDS console-data)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# No debug symbols in the packages: the programs are built without them
# (Release), and what symbols the link leaves are stripped.
set(CPACK_STRIP_FILES ON)
include(CPack)
