# The history's schema steps are kept as plain SQL files, for a reader (and
# a plant moving the history to a server database) to take as they are;
# the build puts them into the program, in the order of their numbers.
file(GLOB PELM_MIGRATION_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/history/migrations/*.sql)
list(SORT PELM_MIGRATION_FILES)
set(PELM_MIGRATIONS "")
foreach(migration IN LISTS PELM_MIGRATION_FILES)
  file(READ ${migration} sql)
  string(APPEND PELM_MIGRATIONS "      R\"pelm_sql(${sql})pelm_sql\",\n")
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/src/history/migrations.cc.in ${CMAKE_BINARY_DIR}/generated/migrations.cc @ONLY)
target_sources(pelm_history PRIVATE ${CMAKE_BINARY_DIR}/generated/migrations.cc)
