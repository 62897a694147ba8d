# Installation and the Debian package; included at the end of the top-level
# CMakeLists.txt, after the targets exist.
#
#   cmake -S . -B build -DCMAKE_INSTALL_PREFIX=/usr && cmake --build build
#   DESTDIR=/tmp/stage cmake --install build   # a staged install
#   cd build && cpack                          # pelm_<version>_<arch>.deb
#
# The program looks for its installed help under the prefix it was built
# with (PELM_DATADIR on pelm_help), so the install and the package take
# that same prefix; stage with DESTDIR rather than another --prefix. The
# Makefile's install and package targets see to it.

set(PELM_INSTALL_DATADIR "${CMAKE_INSTALL_DATADIR}/pelm")

install(TARGETS pelm RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET pelm-sensor)
  install(TARGETS pelm-sensor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET pelm-window)
  install(TARGETS pelm-window LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/pelm)
endif()
install(FILES man/pelm.1 man/pelm-sensor.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES pelminfo.doc DESTINATION ${PELM_INSTALL_DATADIR})

# bash-completion loads a completion by the command's name, so the one file
# goes in under both.
set(PELM_COMPLETIONS_DIR "${CMAKE_INSTALL_DATADIR}/bash-completion/completions")
foreach(command pelm pelm-sensor)
  install(FILES completion/pelm.bash DESTINATION ${PELM_COMPLETIONS_DIR} RENAME ${command})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pelm)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "The pelm developers")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The pelm developers")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "driver and inspection program for the PELM tactile sensor")
# CPack puts the summary first and indents these lines as Debian wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "pelm takes frames from the PELM tactile sensor, a pad of 16 by 10
force-sensing elements on a serial line, and shows them as a colour map in
a terminal. It keeps one frame on disk, draws it as a wireframe relief,
checks a new part against the stored one by contact area and measures a
part's edge angle and centre offset.

pelm-sensor simulates the sensor on a pseudo-terminal, for running the
program without the hardware.")
# The run-time libraries' packages come from what the programs link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS bash-completion)
# The pictures of the screen (pelm relief, pelm map, F12) are drawn with the
# console fonts of console-data, read when they are drawn.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS console-data)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_STRIP_FILES ON)
include(CPack)
