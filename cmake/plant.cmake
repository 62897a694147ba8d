# The plant link: Sparkplug B payloads (protobuf), the broker (libmosquitto)
# and the plant's database (libpq).
pkg_check_modules(PROTOBUF_LITE REQUIRED IMPORTED_TARGET protobuf-lite)
pkg_check_modules(MOSQUITTO REQUIRED IMPORTED_TARGET libmosquitto)
pkg_check_modules(LIBPQ REQUIRED IMPORTED_TARGET libpq)
find_program(PELM_PROTOC protoc REQUIRED)

# The payload's classes, made from the .proto at build time into the build
# folder; only the layer's own sources include them.
set(PELM_PROTO_OUT ${CMAKE_BINARY_DIR}/proto)
file(MAKE_DIRECTORY ${PELM_PROTO_OUT})
add_custom_command(
  OUTPUT ${PELM_PROTO_OUT}/sparkplug_b.pb.cc ${PELM_PROTO_OUT}/sparkplug_b.pb.h
  COMMAND ${PELM_PROTOC} --proto_path=${CMAKE_SOURCE_DIR}/src/sparkplug --cpp_out=${PELM_PROTO_OUT}
          ${CMAKE_SOURCE_DIR}/src/sparkplug/sparkplug_b.proto
  DEPENDS ${CMAKE_SOURCE_DIR}/src/sparkplug/sparkplug_b.proto
  COMMENT "protoc sparkplug_b.proto")
add_library(pelm_sparkplug_wire STATIC ${PELM_PROTO_OUT}/sparkplug_b.pb.cc)
target_include_directories(pelm_sparkplug_wire SYSTEM PUBLIC ${PELM_PROTO_OUT})
target_link_libraries(pelm_sparkplug_wire PUBLIC PkgConfig::PROTOBUF_LITE)
# Generated code is not ours to keep warning-free.
target_compile_options(pelm_sparkplug_wire PRIVATE -w)
set_property(TARGET pelm_sparkplug_wire PROPERTY POSITION_INDEPENDENT_CODE ON)
