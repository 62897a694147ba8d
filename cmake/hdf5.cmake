# HDF5 files (pelm export, pelm.export): the layer pelm_hdf5 from src/hdf5,
# built where libhdf5 is found, unless PELM_HDF5 is OFF (ON insists on it).
# Without it the program and the Python module build and run; only the
# export is left out.
set(PELM_HDF5 AUTO CACHE STRING "Build the HDF5 export: AUTO, ON or OFF")
set_property(CACHE PELM_HDF5 PROPERTY STRINGS AUTO ON OFF)

set(PELM_HDF5_BUILT FALSE)
if(NOT PELM_HDF5 STREQUAL "OFF")
  pkg_check_modules(HDF5 QUIET IMPORTED_TARGET hdf5)
  if(HDF5_FOUND)
    set(PELM_HDF5_BUILT TRUE)
  elseif(PELM_HDF5 STREQUAL "ON")
    message(FATAL_ERROR "PELM_HDF5 is ON but libhdf5 (libhdf5-dev) was not found")
  endif()
endif()

if(PELM_HDF5_BUILT)
  message(STATUS "HDF5 export: libhdf5 ${HDF5_VERSION}")
  pelm_layer(hdf5 DEPENDS calibration storage files services)
  target_link_libraries(pelm_hdf5 PUBLIC PkgConfig::HDF5)
  target_compile_definitions(pelm_hdf5 PUBLIC PELM_HAVE_HDF5)
else()
  message(STATUS "HDF5 export: not built (PELM_HDF5=${PELM_HDF5})")
endif()
