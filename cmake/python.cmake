# The Python module (import pelm): the package in python/pelm and its
# native part _pelm, built on the program's layers with pybind11, where
# Debian's Python with its numpy and pybind11 are found, unless PELM_PYTHON
# is OFF (ON insists on it). It is always Debian's own interpreter, never
# whatever python3 comes first on the PATH: the module is installed where
# that interpreter looks and built for its ABI.
#
# Included before cmake/install.cmake: the module's files form the
# install component "python", packaged as python3-pelm beside pelm.
set(PELM_PYTHON AUTO CACHE STRING "Build the Python module: AUTO, ON or OFF")
set_property(CACHE PELM_PYTHON PROPERTY STRINGS AUTO ON OFF)
set(PELM_PYTHON_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "The Python the module is built for")

set(PELM_PYTHON_BUILT FALSE)
if(NOT PELM_PYTHON STREQUAL "OFF")
  set(Python_EXECUTABLE ${PELM_PYTHON_EXECUTABLE})
  find_package(Python 3 QUIET COMPONENTS Interpreter Development.Module NumPy)
  if(Python_FOUND AND Python_NumPy_FOUND)
    set(PYBIND11_FINDPYTHON ON)
    find_package(pybind11 CONFIG QUIET)
  endif()
  if(Python_FOUND AND Python_NumPy_FOUND AND pybind11_FOUND)
    set(PELM_PYTHON_BUILT TRUE)
  elseif(PELM_PYTHON STREQUAL "ON")
    message(FATAL_ERROR "PELM_PYTHON is ON but ${PELM_PYTHON_EXECUTABLE} with numpy (python3-numpy), "
                        "its headers (python3-dev) and pybind11 (pybind11-dev) were not all found")
  endif()
endif()

# The component the program's own files are installed as; it keeps the
# package's name.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME core)

if(NOT PELM_PYTHON_BUILT)
  message(STATUS "Python module: not built (PELM_PYTHON=${PELM_PYTHON})")
  return()
endif()
message(STATUS "Python module: ${PELM_PYTHON_EXECUTABLE} ${Python_VERSION}, numpy ${Python_NumPy_VERSION}, "
               "pybind11 ${pybind11_VERSION}")

# The module carries its own copy of the layers, so they are built
# position-independent.
set(PELM_PYTHON_LAYERS common screen services system files serial storage json sensor inspect help view control sim
    calibration station history)
if(PELM_HDF5_BUILT)
  list(APPEND PELM_PYTHON_LAYERS hdf5)
endif()
foreach(layer IN LISTS PELM_PYTHON_LAYERS)
  set_target_properties(pelm_${layer} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endforeach()

file(GLOB PELM_PYTHON_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/python/src/*.cc)
if(NOT PELM_HDF5_BUILT)
  list(FILTER PELM_PYTHON_SOURCES EXCLUDE REGEX "/hdf5\\.cc$")
endif()
# Without pybind11's extras: its link-time optimisation would compile the
# module's share of the program again at link time.
pybind11_add_module(pelm_python MODULE NO_EXTRAS ${PELM_PYTHON_SOURCES})
set_target_properties(pelm_python PROPERTIES OUTPUT_NAME _pelm LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/python/pelm)
target_link_libraries(pelm_python PRIVATE pelm_control pelm_sim pelm_serial pelm_files pelm_system pelm_history
                      pelm_calibration)
# Part of the whole build (make test, make install, make package), not of
# make build: the program does not need it to run.
if(PELM_HDF5_BUILT)
  target_link_libraries(pelm_python PRIVATE pelm_hdf5)
endif()

# The package in the build: the pure-Python part beside the native one,
# so PYTHONPATH=build/python imports what the build made.
file(GLOB PELM_PYTHON_PACKAGE CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/python/pelm/*)
foreach(file IN LISTS PELM_PYTHON_PACKAGE)
  get_filename_component(name ${file} NAME)
  configure_file(${file} ${CMAKE_BINARY_DIR}/python/pelm/${name} COPYONLY)
endforeach()

# Where the prefix's Debian Python looks: /usr/lib/python3/dist-packages
# for the system's own packages, lib/python3.X/dist-packages under any
# other prefix (/usr/local's is on Debian's path).
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(PELM_PYTHON_DEFAULT_DIR lib/python3/dist-packages)
else()
  set(PELM_PYTHON_DEFAULT_DIR lib/python${Python_VERSION_MAJOR}.${Python_VERSION_MINOR}/dist-packages)
endif()
set(PELM_PYTHON_INSTALL_DIR ${PELM_PYTHON_DEFAULT_DIR} CACHE STRING "Where the pelm package goes, under the prefix")
install(TARGETS pelm_python LIBRARY DESTINATION ${PELM_PYTHON_INSTALL_DIR}/pelm COMPONENT python)
install(FILES ${PELM_PYTHON_PACKAGE} DESTINATION ${PELM_PYTHON_INSTALL_DIR}/pelm COMPONENT python)

# The package python3-pelm with the module (cmake/install.cmake adds it to
# the packages). The module holds its own copy of the program's code, so it
# needs only Python and numpy.
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-pelm)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
    "python3 (>= ${Python_VERSION_MAJOR}.${Python_VERSION_MINOR}), python3 (<< ${Python_VERSION_MAJOR}.${Python_VERSION_MINOR}.99), python3-numpy")
set(CPACK_DEBIAN_PYTHON_PACKAGE_RECOMMENDS python3-h5py)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS "python3-matplotlib, pelm")
set(CPACK_DEBIAN_PYTHON_DESCRIPTION
  "PELM tactile sensor for Python
The pelm module takes frames from the PELM tactile sensor (16 by 10
force-sensing elements on a serial line, or its simulated sensor) as numpy
arrays, reads and writes recordings and frame files, computes contact area,
comparison and edge figures on the program's own code, makes references and
judges parts against them as the inspection station does, reads the
station's history as arrays, and exports recordings as HDF5 files.")

# The tests: pytest from Debian, run by ctest with the built package first
# on the path.
execute_process(COMMAND ${PELM_PYTHON_EXECUTABLE} -c "import pytest"
                RESULT_VARIABLE PELM_PYTEST_MISSING OUTPUT_QUIET ERROR_QUIET)
if(PELM_PYTEST_MISSING)
  message(STATUS "Python module: pytest (python3-pytest) not found, its tests are not run")
else()
  enable_testing()
  add_test(NAME python_module
           COMMAND ${PELM_PYTHON_EXECUTABLE} -m pytest -q -p no:cacheprovider ${CMAKE_SOURCE_DIR}/python/tests)
  set_tests_properties(python_module PROPERTIES
    TIMEOUT 300
    ENVIRONMENT "PYTHONPATH=${CMAKE_BINARY_DIR}/python;PELM_BINARY_DIR=${CMAKE_BINARY_DIR};PYTHONDONTWRITEBYTECODE=1")
endif()
