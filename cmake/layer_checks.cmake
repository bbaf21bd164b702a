# The suite's checks of the layering, included by the top-level CMakeLists.txt once every library
# exists.

add_test(NAME layers.includes_from_the_root
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
    -P ${PROJECT_SOURCE_DIR}/cmake/check_includes.cmake)
# The include check itself, on a planted source that climbs out of its include root.
set(planted_includes ${CMAKE_BINARY_DIR}/planted_includes)
file(WRITE ${planted_includes}/runner/exec/planted.cpp
  "#include \"runner/exec/../report/json_reporter.hpp\"\n")
add_test(NAME layers.includes_refuse_dotdot
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${planted_includes}
    -P ${PROJECT_SOURCE_DIR}/cmake/check_includes.cmake)
set_tests_properties(layers.includes_refuse_dotdot PROPERTIES
  PASS_REGULAR_EXPRESSION "runner/exec/planted.cpp: #include")

# ARCHITECTURE.md draws exactly the dependency lists the libraries declare, and each list is
# exactly what the library's sources include.
project_write_dependencies(${CMAKE_BINARY_DIR}/library_dependencies.txt
  ${CMAKE_BINARY_DIR}/library_sources.txt)
add_test(NAME layers.drawing_is_the_build
  COMMAND ${CMAKE_COMMAND} -DDRAWING=${PROJECT_SOURCE_DIR}/ARCHITECTURE.md
    -DBUILD_DEPENDENCIES=${CMAKE_BINARY_DIR}/library_dependencies.txt
    -DBUILD_SOURCES=${CMAKE_BINARY_DIR}/library_sources.txt -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
    -P ${PROJECT_SOURCE_DIR}/cmake/check_drawing.cmake)

# A wrong-way include must not compile: a source in the exec library's include context (it links
# what runner_exec links, no more) includes a report header, a sibling's. The target is never
# part of a build; the test builds it and expects the compiler to miss the header. It is left out
# of compile_commands.json, where a lint run would trip over it. (GCC says "No such file or
# directory", clang "file not found".)
set(wrong_way_source ${CMAKE_BINARY_DIR}/wrong_way/exec_includes_report.cpp)
file(CONFIGURE OUTPUT ${wrong_way_source} CONTENT
  "#include \"runner/exec/test_catalogue.hpp\"\n#include \"runner/report/json_reporter.hpp\"\n")
add_library(layers_wrong_way_include OBJECT EXCLUDE_FROM_ALL ${wrong_way_source})
target_link_libraries(layers_wrong_way_include PRIVATE runner_exec)
set_target_properties(layers_wrong_way_include PROPERTIES EXPORT_COMPILE_COMMANDS OFF)
add_test(NAME layers.wrong_way_include_fails
  COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target layers_wrong_way_include)
set_tests_properties(layers.wrong_way_include_fails PROPERTIES
  PASS_REGULAR_EXPRESSION "runner/report/json_reporter\\.hpp(: No such file or directory|. file not found)")

# No thread-local object with a destructor in the project's libraries (see the check), and the
# check itself on a planted one.
get_property(thread_local_libraries GLOBAL PROPERTY PROJECT_LIBRARIES)
set(thread_local_files "")
foreach(library IN LISTS thread_local_libraries)
  get_target_property(type ${library} TYPE)
  if(type STREQUAL "STATIC_LIBRARY")
    list(APPEND thread_local_files $<TARGET_FILE:${library}>)
  endif()
endforeach()
string(REPLACE ";" "|" thread_local_files "${thread_local_files}")
add_test(NAME layers.thread_locals_are_plain
  COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} "-DFILES=${thread_local_files}"
    -P ${PROJECT_SOURCE_DIR}/cmake/check_thread_locals.cmake)
set(planted_thread_local ${CMAKE_BINARY_DIR}/planted_thread_local/thread_local_string.cpp)
file(CONFIGURE OUTPUT ${planted_thread_local} CONTENT
  "#include <string>\nstd::string& planted() {\n  thread_local std::string text;\n  return text;\n}\n")
add_library(layers_planted_thread_local OBJECT ${planted_thread_local})
set_target_properties(layers_planted_thread_local PROPERTIES EXPORT_COMPILE_COMMANDS OFF)
add_test(NAME layers.thread_locals_refuse_a_destructor
  COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} "-DFILES=$<TARGET_OBJECTS:layers_planted_thread_local>"
    -P ${PROJECT_SOURCE_DIR}/cmake/check_thread_locals.cmake)
set_tests_properties(layers.thread_locals_refuse_a_destructor PROPERTIES
  PASS_REGULAR_EXPRESSION "a thread-local object with a destructor in:")
