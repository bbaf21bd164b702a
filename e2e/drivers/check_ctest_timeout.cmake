cmake_minimum_required(VERSION 3.25)

# Configures e2e/ctest_timeout and runs, with the real ctest, a test that hangs in a tool under
# runner_discover_tests(... TIMEOUT 4): the runner is told the limit, so its notice ends the
# tool and the test fails as a time-limit failure before CTest's kill (CTest says "Failed", not
# "Timeout"), leaving no scratch directory and no tool behind. The notice of so short a limit
# comes at 90 % of it, counted from the program's start; under an emulator the program starts
# well after CTest's clock (Wine, under load, has taken most of the 0.4 s left), so the limit
# is 8 s there.
#
#   -DPROGRAM=path -DTOOL=path -DEMULATOR=wine-or-empty -DWORKDIR=dir -DSOURCE_DIR=e2e/ctest_timeout

include(${CMAKE_CURRENT_LIST_DIR}/e2e_environment.cmake)
clear_runner_environment()
unset(ENV{TEST_TIMEOUT})
file(REMOVE_RECURSE "${WORKDIR}")
file(MAKE_DIRECTORY "${WORKDIR}/tmp" "${WORKDIR}/pids")

set(limit 4)
if(EMULATOR)
  set(limit 8)
endif()
set(configure ${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${WORKDIR}/build" -G Ninja
  "-DDEADLINE_PROGRAM=${PROGRAM}" "-DTOOL=${TOOL}" "-DLIMIT=${limit}")
if(EMULATOR)
  list(APPEND configure "-DCMAKE_CROSSCOMPILING_EMULATOR=${EMULATOR}")
endif()
execute_process(COMMAND ${configure} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "configuring ${SOURCE_DIR} failed (${status}):\n${out}\n${err}")
endif()

# Wine keeps its server's socket under TMPDIR: the Windows side reads TMP and TEMP.
if(EMULATOR)
  set(ENV{TMP} "${WORKDIR}/tmp")
  set(ENV{TEMP} "${WORKDIR}/tmp")
else()
  set(ENV{TMPDIR} "${WORKDIR}/tmp")
endif()
set(ENV{HANG_PID_DIR} "${WORKDIR}/pids")
execute_process(
  COMMAND ${CMAKE_CTEST_COMMAND} --test-dir "${WORKDIR}/build" --output-on-failure
          -R "^hangs_in_a_tool_if_given_one$"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(all "${out}${err}")

set(failures "")
if(status EQUAL 0)
  string(APPEND failures "the hanging test passed\n")
endif()
if(NOT all MATCHES "hangs_in_a_tool_if_given_one [.]+[*]+Failed")
  string(APPEND failures "CTest did not report a failure of the test itself\n")
endif()
if(NOT all MATCHES "note: TEST_TIMEOUT of ${limit} s nearly reached; tests still running: hangs_in_a_tool_if_given_one")
  string(APPEND failures "no hang notice\n")
endif()
file(GLOB pids RELATIVE "${WORKDIR}/pids" "${WORKDIR}/pids/*")
if(pids STREQUAL "")
  string(APPEND failures "the tool never started\n")
endif()
if(NOT EMULATOR)
  foreach(pid IN LISTS pids)
    set(gone OFF)
    foreach(round RANGE 100)
      if(NOT EXISTS "/proc/${pid}/stat")
        set(gone ON)
        break()
      endif()
      file(READ "/proc/${pid}/stat" stat)
      if(stat MATCHES "^[0-9]+ [(].*[)] Z ")
        set(gone ON)
        break()
      endif()
      execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 0.1)
    endforeach()
    if(NOT gone)
      string(APPEND failures "tool ${pid} outlived the test\n")
    endif()
  endforeach()
endif()
file(GLOB left "${WORKDIR}/tmp/*" "${WORKDIR}/tmp/.*")
if(NOT left STREQUAL "")
  string(APPEND failures "left in the temporary directory: ${left}\n")
endif()
if(NOT failures STREQUAL "")
  message(FATAL_ERROR "${failures}ctest said (${status}):\n${all}")
endif()
