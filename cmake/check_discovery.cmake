cmake_minimum_required(VERSION 3.25)

# Configures e2e/discovery, a project that registers the tests of a built runner program (PROGRAM,
# the fixture tests) with runner_discover_tests, and checks what CTest makes of them: one test
# per entry, by name, running `--exact <name>` through the emulator, the ignored ones disabled;
# a single test run by -R; CTest's own JUnit output. With INTAKE_TESTS_DIR it also checks that
# the build tree registers the three checks of new_alarm_intake.
#
#   -DPROGRAM=path -DEMULATOR=wine-or-empty -DWORKDIR=dir -DSOURCE_DIR=e2e/discovery
#   [-DINTAKE_TESTS_DIR=dir]

include(${CMAKE_CURRENT_LIST_DIR}/e2e_environment.cmake)
clear_runner_environment()
file(REMOVE_RECURSE "${WORKDIR}")

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

# The registered tests as name -> "command|disabled", from ctest's JSON description.
function(registered_tests dir out_names)
  run("ctest -N" ${CMAKE_CTEST_COMMAND} --test-dir "${dir}" -N --show-only=json-v1)
  string(JSON count LENGTH "${run_output}" tests)
  set(names)
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
      string(JSON name GET "${run_output}" tests ${i} name)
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
  "-DRUNNER_PROGRAM=${PROGRAM}")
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
  set(command ${EMULATOR} "${PROGRAM}" --exact ${name})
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

if(INTAKE_TESTS_DIR)
  registered_tests("${INTAKE_TESTS_DIR}" intake_names)
  foreach(name message_file_body_accepted positional_mangled_body_rejected stdin_body_accepted)
    if(NOT name IN_LIST intake_names)
      message(SEND_ERROR "${name} is not registered in ${INTAKE_TESTS_DIR}: [${intake_names}]")
    endif()
  endforeach()
endif()
