# The format check: every tracked C++ source as the project's .clang-format lays it out, with
# Debian's clang-format (the version the sources were formatted with; another version lays some
# constructs out otherwise). A second case plants a misformatted file in a tree of its own and
# expects the check to name it, so a check that passes on anything cannot go unnoticed.
find_program(PROJECT_CLANG_FORMAT clang-format PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT PROJECT_CLANG_FORMAT)
  message(STATUS "clang-format not found in /usr/bin: no format check "
                 "(scripts/install-deps.sh installs it)")
  return()
endif()

add_test(NAME format.sources_follow_clang_format COMMAND ${CMAKE_COMMAND}
  -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DCLANG_FORMAT=${PROJECT_CLANG_FORMAT}
  -P ${PROJECT_SOURCE_DIR}/cmake/check_format.cmake)

set(planted_tree ${CMAKE_BINARY_DIR}/format_planted)
file(MAKE_DIRECTORY ${planted_tree})
configure_file(${PROJECT_SOURCE_DIR}/.clang-format ${planted_tree}/.clang-format COPYONLY)
file(WRITE ${planted_tree}/laid_out.hpp "#pragma once\n\nint answer();\n")
file(WRITE ${planted_tree}/planted.cpp "int  answer( ){return 42;}\n")
add_test(NAME format.check_names_a_planted_misformat COMMAND ${CMAKE_COMMAND}
  -DSOURCE_DIR=${planted_tree} -DCLANG_FORMAT=${PROJECT_CLANG_FORMAT}
  -P ${PROJECT_SOURCE_DIR}/cmake/check_format.cmake)
set_tests_properties(format.check_names_a_planted_misformat PROPERTIES
  PASS_REGULAR_EXPRESSION "sources differ from \\.clang-format.*planted\\.cpp:1:[0-9]+: error"
  FAIL_REGULAR_EXPRESSION "laid_out\\.hpp")
