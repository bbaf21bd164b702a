cmake_minimum_required(VERSION 3.25)

# Fails when a C++ source differs from what clang-format makes of it with the project's own
# .clang-format, naming each place. At the top of a git checkout the sources are the tracked
# ones (*.cpp, *.hpp); elsewhere every such file below SOURCE_DIR but the build trees.
#
#   -DSOURCE_DIR=<tree with its .clang-format> -DCLANG_FORMAT=<clang-format>

execute_process(
  COMMAND git rev-parse --show-prefix
  WORKING_DIRECTORY ${SOURCE_DIR}
  RESULT_VARIABLE in_checkout
  OUTPUT_VARIABLE prefix
  OUTPUT_STRIP_TRAILING_WHITESPACE
  ERROR_QUIET)
if(in_checkout EQUAL 0 AND prefix STREQUAL "")
  execute_process(
    COMMAND git ls-files -- "*.cpp" "*.hpp"
    WORKING_DIRECTORY ${SOURCE_DIR}
    OUTPUT_VARIABLE tracked
    COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX REPLACE "\n$" "" tracked "${tracked}")
  string(REPLACE "\n" ";" sources "${tracked}")
else()
  file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.hpp)
  list(FILTER sources EXCLUDE REGEX "^build/")
endif()
if(NOT sources)
  message(FATAL_ERROR "no C++ sources below ${SOURCE_DIR}")
endif()

execute_process(
  COMMAND ${CLANG_FORMAT} --dry-run -Werror --style=file ${sources}
  WORKING_DIRECTORY ${SOURCE_DIR}
  RESULT_VARIABLE status
  ERROR_VARIABLE diagnostics)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "sources differ from .clang-format (clang-format -i fixes them):\n"
                      "${diagnostics}")
endif()
