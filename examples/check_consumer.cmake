cmake_minimum_required(VERSION 3.25)

# Builds a consumer project of the runner as another project would, and runs its tests:
#   MODE=install       installs BUILD_DIR into a fresh prefix, moves it, and builds CONSUMER
#                      against it through find_package
#   MODE=subdirectory  builds CONSUMER with the runner's source tree as a subproject
#   MODE=readme        the same as install, with CONSUMER made of the two blocks of the
#                      section "Using it in another project" of README (docs/package.md):
#                      ```cmake as CMakeLists.txt, ```cpp as README_SOURCE
# In a cross build the consumer gets the same toolchain file, and its tests run under the
# toolchain's emulator. The consumer's tests must all pass and be exactly EXPECTED_TESTS.
#
#   -DMODE=... -DSOURCE_DIR=<runner tree> -DBUILD_DIR=<its build> -DWORK_DIR=<scratch, emptied>
#   -DCONSUMER=<project dir> | -DREADME=<docs/package.md> -DREADME_SOURCE=<file name>
#   -DEXPECTED_TESTS=a|b|... -DGENERATOR=... -DBUILD_TYPE=... [-DCXX_FLAGS=...]
#   [-DCXX_COMPILER=...] [-DTOOLCHAIN_FILE=... -DEMULATOR=...]

# For _runner_pop_line.
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/runner_discover_tests.cmake)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "${command}\nfailed (${status}):\n${out}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

# The text of the first ```<language> block after the heading `section`, up to the next heading.
# Read line by line: C++ lines hold ";" and brackets.
function(readme_block out readme section language)
  file(READ ${readme} rest)
  set(state outside)
  set(block "")
  while(NOT rest STREQUAL "")
    _runner_pop_line(rest line)
    if(state STREQUAL "outside" AND line STREQUAL "## ${section}")
      set(state section)
    elseif(state STREQUAL "section" AND line MATCHES "^#+ ")
      break()
    elseif(state STREQUAL "section" AND line STREQUAL "```${language}")
      set(state block)
    elseif(state STREQUAL "section" AND line MATCHES "^```")
      set(state other_block)
    elseif(state STREQUAL "other_block" AND line STREQUAL "```")
      set(state section)
    elseif(state STREQUAL "block" AND line STREQUAL "```")
      set(state done)
      break()
    elseif(state STREQUAL "block")
      string(APPEND block "${line}\n")
    endif()
  endwhile()
  if(NOT state STREQUAL "done")
    message(FATAL_ERROR "${readme}: no ```${language} block in \"## ${section}\"")
  endif()
  set(${out} "${block}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
set(consumer_build ${WORK_DIR}/build)

# The consumer is built as this build was (a sanitizer's flags must match the libraries'), with
# warnings as errors: neither the examples nor the headers they include from a subproject warn.
set(configure ${CMAKE_COMMAND} -G ${GENERATOR} -B ${consumer_build} -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
  "-DCMAKE_CXX_FLAGS=${CXX_FLAGS} -Wall -Wextra -Wpedantic -Werror")
if(TOOLCHAIN_FILE)
  list(APPEND configure -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE})
elseif(CXX_COMPILER)
  list(APPEND configure -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
endif()

if(MODE STREQUAL "subdirectory")
  list(APPEND configure -S ${CONSUMER} -DRUNNER_SOURCE_DIR=${SOURCE_DIR}
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)
else()
  # Installed elsewhere, then moved: the package must not depend on where it was installed.
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/installed)
  file(RENAME ${WORK_DIR}/installed ${prefix})
  if(MODE STREQUAL "readme")
    set(CONSUMER ${WORK_DIR}/readme)
    readme_block(cmake_text ${README} "Using it in another project" cmake)
    readme_block(cpp_text ${README} "Using it in another project" cpp)
    file(WRITE ${CONSUMER}/CMakeLists.txt "${cmake_text}")
    file(WRITE ${CONSUMER}/${README_SOURCE} "${cpp_text}")
  endif()
  list(APPEND configure -S ${CONSUMER} -DCMAKE_PREFIX_PATH=${prefix})
endif()

run(${configure})
run(${CMAKE_COMMAND} --build ${consumer_build})
run(${CMAKE_CTEST_COMMAND} --test-dir ${consumer_build} --output-on-failure --no-tests=error -j4)
message(STATUS "${run_output}")

# The consumer's test program run as a user runs it, under the emulator of a cross build.
if(TOOLCHAIN_FILE)
  set(exe_suffix .exe)
else()
  set(exe_suffix "")
endif()
# run_program(OUT status output PROGRAM name ENV name=value... ARGS arg...)
function(run_program)
  cmake_parse_arguments(ARG "" "OUT;PROGRAM" "ENV;ARGS" ${ARGN})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env WINEDEBUG=-all ${ARG_ENV}
    ${EMULATOR} ${consumer_build}/bin/${ARG_PROGRAM}${exe_suffix} ${ARG_ARGS}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(${ARG_OUT}_status "${status}" PARENT_SCOPE)
  set(${ARG_OUT} "${out}" PARENT_SCOPE)
endfunction()

if(MODE STREQUAL "readme")
  # The source path in a report is the consumer's own, relative to its source root.
  run_program(OUT junit PROGRAM shout_test ENV TEST_REPORT_FILE=junit:${WORK_DIR}/report.xml
    ARGS --exact shouts_its_input)
  file(READ ${WORK_DIR}/report.xml report)
  if(NOT junit_status EQUAL 0 OR NOT report MATCHES " file=\"shout_test.cpp\"")
    message(FATAL_ERROR "the JUnit report names no file=\"shout_test.cpp\" (${junit_status}):\n"
      "${junit}\n${report}")
  endif()
else()
  # Four threads of one process, as four CTest processes above: each test's tool wrote its file
  # into its own scratch, none into the build tree. The variables are those CTest hands over.
  if(TOOLCHAIN_FILE)
    set(search_path "WINEPATH=${consumer_build}/tools")
  else()
    set(search_path "PATH=${consumer_build}/tools:$ENV{PATH}")
  endif()
  run_program(OUT threads PROGRAM greet_test
    ENV TOOL_BIN_EXE_show_env=${consumer_build}/tools/show_env${exe_suffix} "${search_path}"
        TOOLCHECK_SOURCE_DIR=${CONSUMER}
    ARGS --test-threads 4)
  if(NOT threads_status EQUAL 0)
    message(FATAL_ERROR "greet_test --test-threads 4 failed (${threads_status}):\n${threads}")
  endif()
  file(GLOB_RECURSE strays ${consumer_build}/*greeting.txt ${consumer_build}/*g.txt)
  if(strays)
    message(FATAL_ERROR "a tool wrote into the build tree: ${strays}")
  endif()
  # A failing test's annotation places it in the consumer's own source, relative to its root.
  run_program(OUT failing PROGRAM greet_test ENV GREET_EXAMPLE_FAIL=1 GITHUB_ACTIONS=true
    ARGS --exact fails_when_asked)
  if(NOT failing_status EQUAL 101 OR
     NOT failing MATCHES "\n::error file=greet_test.cpp,line=[0-9]+,title=fails_when_asked::")
    message(FATAL_ERROR "no annotation in greet_test.cpp (${failing_status}):\n${failing}")
  endif()
endif()

# A subproject brings its libraries alone: none of its programs, test programs or GoogleTest.
if(MODE STREQUAL "subdirectory")
  file(GLOB_RECURSE paths LIST_DIRECTORIES true ${consumer_build}/runner/*)
  foreach(path IN LISTS paths)
    if(path MATCHES "/CMakeFiles/([^/]+)\\.dir$")
      set(target ${CMAKE_MATCH_1})
      if(target MATCHES "_test$|^gtest|^gmock|^vesk$|^new_alarm_intake$|^e2e_|_bench$")
        message(FATAL_ERROR "the subproject brought its target ${target} along")
      endif()
    endif()
  endforeach()
  # Its libraries build with the project's warning set, but never with its -Werror, which
  # follows the set where this tree is the top project: a consumer's newer compiler must not
  # fail on a warning of ours. (The -Werror of CMAKE_CXX_FLAGS above is the consumer's own.)
  file(READ ${consumer_build}/compile_commands.json commands)
  if(NOT commands MATCHES "-Woverloaded-virtual")
    message(FATAL_ERROR "the subproject's libraries build without the project's warning set")
  endif()
  if(commands MATCHES "-Woverloaded-virtual -Werror")
    message(FATAL_ERROR "the subproject's libraries build with the project's -Werror")
  endif()
endif()

# The tests CTest ran are the consumer's own, found by runner_discover_tests, and no others (a
# subproject brings none of its own).
run(${CMAKE_CTEST_COMMAND} --test-dir ${consumer_build} -N)
string(REGEX MATCHALL "Test +#[0-9]+: [^\n]*" listed "${run_output}")
set(names "")
foreach(line IN LISTS listed)
  string(REGEX REPLACE "^Test +#[0-9]+: " "" name "${line}")
  list(APPEND names "${name}")
endforeach()
list(SORT names)
string(REPLACE "|" ";" expected "${EXPECTED_TESTS}")
list(SORT expected)
if(NOT names STREQUAL expected)
  message(FATAL_ERROR "the consumer's tests are\n  ${names}\nnot\n  ${expected}")
endif()
