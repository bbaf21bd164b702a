cmake_minimum_required(VERSION 3.25)

# Configures e2e/discovery, a project that registers the tests of built runner programs with
# runner_discover_tests, and checks what CTest makes of them. The fixture tests (PROGRAM): one
# test per entry, by name, running `--exact -- <name>` through the emulator, the ignored ones
# disabled; a single test run by -R; CTest's own JUnit output. The tests with odd names
# (ODD_PROGRAM): each registered once under its own name, and each CTest test runs exactly that
# test, even with a build system's filter and shard variables in CTest's environment; a test
# renamed after the discovery fails. The labelled tests (LABELLED_PROGRAM): labels from the
# properties and each test's kind, selection by them with `ctest -L`, RUN_SERIAL that holds
# under `ctest -j8`, and each test's source line in the file CTest reads. With INTAKE_TESTS_DIR it also checks that the build tree
# registers the three checks of new_alarm_intake.
#
#   -DPROGRAM=path -DODD_PROGRAM=path -DLABELLED_PROGRAM=path -DEMULATOR=wine-or-empty -DWORKDIR=dir
#   -DSOURCE_DIR=e2e/discovery [-DINTAKE_TESTS_DIR=dir]

include(${CMAKE_CURRENT_LIST_DIR}/e2e_environment.cmake)
# For _runner_pop_line.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/runner_discover_tests.cmake)
clear_runner_environment()
# Wine turns the Unix command line into the Windows one by the locale's character set: only a
# UTF-8 locale carries the non-ASCII names whole.
if(EMULATOR)
  set(ENV{LC_ALL} C.UTF-8)
endif()
file(REMOVE_RECURSE "${WORKDIR}")

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

# The registered tests as name -> "command|disabled", from ctest's JSON description, leaving out
# those whose name starts with `odd.` (no CMake list can hold their names) or `labelled.`.
function(registered_tests dir out_names)
  run("ctest -N" ${CMAKE_CTEST_COMMAND} --test-dir "${dir}" -N --show-only=json-v1)
  set(description "${run_output}" PARENT_SCOPE)
  string(JSON count LENGTH "${run_output}" tests)
  set(names)
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
      string(JSON name GET "${run_output}" tests ${i} name)
      if(name MATCHES "^(odd|labelled)[.]")
        continue()
      endif()
      list(APPEND names "${name}")
      # A test whose program is not built has no command.
      string(JSON words ERROR_VARIABLE no_command LENGTH "${run_output}" tests ${i} command)
      set(command)
      if(NOT no_command AND words GREATER 0)
        math(EXPR last_word "${words} - 1")
        foreach(w RANGE ${last_word})
          string(JSON word GET "${run_output}" tests ${i} command ${w})
          list(APPEND command "${word}")
        endforeach()
      endif()
      set(disabled OFF)
      string(JSON properties ERROR_VARIABLE no_properties GET "${run_output}" tests ${i} properties)
      if(NOT no_properties AND properties MATCHES "\"name\" : \"DISABLED\"")
        set(disabled ON)
      endif()
      set(command_${name} "${command}" PARENT_SCOPE)
      set(disabled_${name} ${disabled} PARENT_SCOPE)
    endforeach()
  endif()
  set(${out_names} "${names}" PARENT_SCOPE)
endfunction()

set(build "${WORKDIR}/build")
set(configure ${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${build}" -G Ninja
  "-DRUNNER_PROGRAM=${PROGRAM}" "-DODD_PROGRAM=${ODD_PROGRAM}"
  "-DLABELLED_PROGRAM=${LABELLED_PROGRAM}")
if(EMULATOR)
  list(APPEND configure "-DCMAKE_CROSSCOMPILING_EMULATOR=${EMULATOR}")
endif()
run("configuring ${SOURCE_DIR}" ${configure})

registered_tests("${build}" names)
set(expected fails_with_message ignored_with_reason passes_quietly prints_and_passes
  sleeps_briefly terminates_process waits_forever)
set(sorted "${names}")
list(SORT sorted)
if(NOT sorted STREQUAL expected)
  message(SEND_ERROR "registered [${names}], expected [${expected}]")
endif()
foreach(name IN LISTS expected)
  set(command ${EMULATOR} "${PROGRAM}" --exact -- ${name})
  if(NOT command_${name} STREQUAL command)
    message(SEND_ERROR "${name} runs [${command_${name}}], expected [${command}]")
  endif()
  if(name MATCHES "^(ignored_with_reason|terminates_process|waits_forever)$")
    set(disabled ON)
  else()
    set(disabled OFF)
  endif()
  if(NOT disabled_${name} STREQUAL disabled)
    message(SEND_ERROR "${name}: disabled is ${disabled_${name}}, expected ${disabled}")
  endif()
endforeach()

# One test by name, with CTest's JUnit output.
run("ctest -R" ${CMAKE_CTEST_COMMAND} --test-dir "${build}" -R "^prints_and_passes$"
  --output-junit "${WORKDIR}/ctest.xml")
if(NOT run_output MATCHES "100% tests passed, 0 tests failed out of 1\n")
  message(SEND_ERROR "ctest -R ran something else:\n${run_output}")
endif()
file(READ "${WORKDIR}/ctest.xml" junit)
if(NOT junit MATCHES "<testcase name=\"prints_and_passes\"[^>]*status=\"run\"")
  message(SEND_ERROR "CTest's JUnit output lacks the test:\n${junit}")
endif()

# The tests with odd names, from the same description, without CMake lists: each word is
# compared by itself.
function(check_odd_tests)
  run("listing ${ODD_PROGRAM}" ${EMULATOR} "${ODD_PROGRAM}" --list -q)
  string(REPLACE "\r\n" "\n" listing "\n${run_output}")
  set(ignored "\nignored;odd: test\n")
  string(JSON count LENGTH "${description}" tests)
  math(EXPR last "${count} - 1")
  set(found "\n")
  set(enabled "")
  foreach(i RANGE ${last})
    string(JSON test GET "${description}" tests ${i} name)
    if(NOT test MATCHES "^odd[.](.*)$")
      continue()
    endif()
    set(name "${CMAKE_MATCH_1}")
    string(FIND "${listing}" "\n${name}: test\n" listed)
    string(FIND "${found}" "\n${name}\n" seen)
    if(listed EQUAL -1 OR NOT seen EQUAL -1)
      message(SEND_ERROR "`${test}` is registered but not listed, or registered twice")
    endif()
    string(APPEND found "${name}\n")

    set(expected ${EMULATOR} "${ODD_PROGRAM}" --exact --show-output --)
    list(LENGTH expected fixed)
    math(EXPR all_words "${fixed} + 1")
    string(JSON words LENGTH "${description}" tests ${i} command)
    math(EXPR name_word "${words} - 1")
    string(JSON last_word GET "${description}" tests ${i} command ${name_word})
    set(same ON)
    if(NOT words EQUAL all_words OR NOT last_word STREQUAL name)
      set(same OFF)
    else()
      math(EXPR last_fixed "${fixed} - 1")
      foreach(w RANGE ${last_fixed})
        list(GET expected ${w} expected_word)
        string(JSON word GET "${description}" tests ${i} command ${w})
        if(NOT word STREQUAL expected_word)
          set(same OFF)
        endif()
      endforeach()
    endif()
    if(NOT same)
      string(JSON command GET "${description}" tests ${i} command)
      message(SEND_ERROR "`${test}` runs ${command}, expected [${expected}] and the name")
    endif()

    string(JSON properties ERROR_VARIABLE none GET "${description}" tests ${i} properties)
    string(FIND "${ignored}" "\n${name}: " is_ignored)
    if(properties MATCHES "\"name\" : \"DISABLED\"")
      if(is_ignored EQUAL -1)
        message(SEND_ERROR "`${test}` is disabled, but its test is not ignored")
      endif()
    elseif(NOT is_ignored EQUAL -1)
      message(SEND_ERROR "`${test}` is not disabled, but its test is ignored")
    else()
      math(EXPR number "${i} + 1")
      string(APPEND enabled "${number}\n${name}\n")
    endif()
  endforeach()
  string(REGEX MATCHALL "\n" all_found "${found}")
  list(LENGTH all_found registered)
  string(REGEX MATCHALL "\n" all_lines "${listing}")
  list(LENGTH all_lines listed)
  # `found` and `listing` both begin with a line feed and end each name with one.
  if(NOT registered EQUAL listed)
    message(SEND_ERROR "${registered} odd tests registered for ${listed} listed:${listing}")
  endif()

  # A build system's filter and shard variables in CTest's environment would leave a test of
  # its own shard empty (a pass that ran nothing) or add the filter's tests to it; the
  # discovered tests remove them. -V shows each test's output behind its number.
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env TEST_TOTAL_SHARDS=2 TEST_SHARD_INDEX=1
            TESTBRIDGE_TEST_ONLY=semi
            ${CMAKE_CTEST_COMMAND} --test-dir "${build}" -V -R "^odd[.]"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(SEND_ERROR "ctest of the odd tests failed (${status}):\n${out}\n${err}")
  endif()
  # Per test number, what its run printed of the tests it ran, line by line.
  string(REPLACE "\r\n" "\n" out "${out}")
  while(NOT out STREQUAL "")
    _runner_pop_line(out line)
    if(line MATCHES "^([0-9]+): (running .*|ran .*)$")
      string(APPEND ran_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}\n")
    endif()
  endwhile()
  while(NOT enabled STREQUAL "")
    string(FIND "${enabled}" "\n" end)
    string(SUBSTRING "${enabled}" 0 ${end} number)
    math(EXPR rest "${end} + 1")
    string(SUBSTRING "${enabled}" ${rest} -1 enabled)
    string(FIND "${enabled}" "\n" end)
    string(SUBSTRING "${enabled}" 0 ${end} name)
    math(EXPR rest "${end} + 1")
    string(SUBSTRING "${enabled}" ${rest} -1 enabled)
    if(NOT ran_${number} STREQUAL "running 1 test\nran ${name}\n")
      message(SEND_ERROR "CTest test ${number} was to run `${name}` alone, but ran:\n"
                         "${ran_${number}}")
    endif()
  endwhile()

  # A test renamed since the discovery (the list is not renewed while the program is older):
  # its CTest test must fail, not pass with nothing run.
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ODD_NAMES_RENAME=1
            ${CMAKE_CTEST_COMMAND} --test-dir "${build}" --output-on-failure
            -R "^odd[.]renamed_later$"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(status EQUAL 0 OR NOT out MATCHES
     "error: no test is selected by `renamed_later` and TEST_FAIL_IF_NO_TESTS is set")
    message(SEND_ERROR "a renamed test did not fail as it should (${status}):\n${out}\n${err}")
  endif()
endfunction()
check_odd_tests()

# The labelled tests as CTest describes them, one line each in CTest's order: the name, then
# its properties by name, LABELS as the sorted labels alone.
function(check_labelled_tests)
  string(JSON count LENGTH "${description}" tests)
  math(EXPR last "${count} - 1")
  set(described "")
  foreach(i RANGE ${last})
    string(JSON test GET "${description}" tests ${i} name)
    if(NOT test MATCHES "^labelled[.]")
      continue()
    endif()
    string(APPEND described "${test}:")
    string(JSON properties LENGTH "${description}" tests ${i} properties)
    math(EXPR last_property "${properties} - 1")
    foreach(p RANGE ${last_property})
      string(JSON property GET "${description}" tests ${i} properties ${p} name)
      string(JSON value GET "${description}" tests ${i} properties ${p} value)
      if(property STREQUAL "LABELS")
        string(JSON labels LENGTH "${value}")
        math(EXPR last_label "${labels} - 1")
        foreach(l RANGE ${last_label})
          string(JSON label GET "${value}" ${l})
          string(APPEND described " ${label}")
        endforeach()
      elseif(property MATCHES "^(RUN_SERIAL|DISABLED)$")
        string(APPEND described " ${property}=${value}")
      endif()
    endforeach()
    string(APPEND described "\n")
  endforeach()
  set(expected [[
labelled.doc_check: discovered doc
labelled.ignored_check: DISABLED=ON discovered
labelled.integration_check: discovered integration network slow
labelled.other_unit_check: discovered unit
labelled.plain_check: discovered
labelled.serial_check: discovered unit RUN_SERIAL=ON
labelled.timed_bench: benchmark discovered
labelled.unit_check: discovered slow unit
]])
  if(NOT described STREQUAL expected)
    message(SEND_ERROR "the labelled tests are described as\n${described}expected\n${expected}")
  endif()

  # ctest -L selects by a kind's label and by a tag.
  foreach(case "^unit$|labelled.other_unit_check,labelled.serial_check,labelled.unit_check"
                "^benchmark$|labelled.timed_bench"
                "^slow$|labelled.integration_check,labelled.unit_check")
    string(REPLACE "|" ";" case "${case}")
    list(GET case 0 label)
    list(GET case 1 selected)
    run("ctest -L" ${CMAKE_CTEST_COMMAND} --test-dir "${build}" -N -L "${label}")
    string(REGEX MATCHALL "Test +#[0-9]+: [^\n]+" lines "${run_output}")
    list(TRANSFORM lines REPLACE "^Test +#[0-9]+: " "")
    list(SORT lines)
    string(REPLACE ";" "," lines "${lines}")
    if(NOT lines STREQUAL selected)
      message(SEND_ERROR "ctest -L ${label} selects ${lines}, expected ${selected}")
    endif()
  endforeach()

  # The file CTest reads sets DEF_SOURCE_LINE (CTest shows it from CMake 3.29 on): read here
  # with add_test and set_tests_properties recording what they get.
  function(add_test name)
  endfunction()
  function(set_tests_properties test properties_word)
    set(words ${ARGN})
    list(FIND words DEF_SOURCE_LINE at)
    if(NOT at EQUAL -1)
      math(EXPR at "${at} + 1")
      list(GET words ${at} line)
      set_property(GLOBAL APPEND PROPERTY labelled_source_lines "${test}=${line}")
    endif()
  endfunction()
  include("${build}/labelled_program_runner_tests.cmake")
  get_property(lines GLOBAL PROPERTY labelled_source_lines)
  file(STRINGS "${SOURCE_DIR}/labelled_tests.cpp" source)
  set(expected "")
  set(number 0)
  foreach(source_line IN LISTS source)
    math(EXPR number "${number} + 1")
    if(source_line MATCHES "^RUNNER_(TEST|BENCH)\\(([a-z_]+)")
      list(APPEND expected "labelled.${CMAKE_MATCH_2}=e2e/discovery/labelled_tests.cpp:${number}")
    endif()
  endforeach()
  list(SORT lines)
  list(SORT expected)
  if(NOT lines STREQUAL expected)
    message(SEND_ERROR "source lines [${lines}], expected [${expected}]")
  endif()

  # Under `ctest -j8` no test runs beside the serial one; each test fails when one does.
  set(trace "${WORKDIR}/trace")
  file(MAKE_DIRECTORY "${trace}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env "DISCOVERY_TRACE_DIR=${trace}"
            ${CMAKE_CTEST_COMMAND} --test-dir "${build}" -j8 --output-on-failure -R "^labelled[.]"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT out MATCHES "100% tests passed, 0 tests failed out of 7\n")
    message(SEND_ERROR "ctest -j8 of the labelled tests failed (${status}):\n${out}\n${err}")
  endif()
endfunction()
check_labelled_tests()

if(INTAKE_TESTS_DIR)
  registered_tests("${INTAKE_TESTS_DIR}" intake_names)
  foreach(name message_file_body_accepted positional_mangled_body_rejected stdin_body_accepted)
    if(NOT name IN_LIST intake_names)
      message(SEND_ERROR "${name} is not registered in ${INTAKE_TESTS_DIR}: [${intake_names}]")
    endif()
  endforeach()
endif()
