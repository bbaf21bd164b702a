# Runs new_alarm_intake's stdin check with the scratch base at a fresh TEMP_DIR, in each of the
# cases below, and checks what stays there: only a failing check's scratch, only when the run
# asks to keep it, and then the test's output names it.
#
#   -DPROGRAM=path -DEMULATOR=wine-or-empty -DTEMP_DIR=dir -DFAILING_TOOL=path -DPASSING_TOOL=path

cmake_policy(SET CMP0007 NEW)  # an empty field stays a field
include(${CMAKE_CURRENT_LIST_DIR}/e2e_environment.cmake)

# name; tool; TOOLCHECK_KEEP_SCRATCH; expected status; whether a scratch directory stays
set(cases
  "failing, kept|${FAILING_TOOL}|1|101|TRUE"
  "failing, not asked|${FAILING_TOOL}||101|FALSE"
  "failing, 0 is off|${FAILING_TOOL}|0|101|FALSE"
  "passing, asked|${PASSING_TOOL}|1|0|FALSE")

foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 tool)
  list(GET fields 2 keep)
  list(GET fields 3 expected_status)
  list(GET fields 4 stays)

  clear_runner_environment()
  file(REMOVE_RECURSE "${TEMP_DIR}")
  file(MAKE_DIRECTORY "${TEMP_DIR}")
  set(ENV{TEST_TMPDIR} "${TEMP_DIR}")
  set(ENV{TOOL_BIN_EXE_vesk} "${tool}")
  set(ENV{TOOL_DOUBLE_STATUS} 3)
  set(ENV{TOOLCHECK_KEEP_SCRATCH} "${keep}")
  execute_process(
    COMMAND ${EMULATOR} ${PROGRAM} --exact stdin_body_accepted
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err
    RESULT_VARIABLE status)
  set(run "--- stdout\n${out}\n--- stderr\n${err}")
  if(NOT status EQUAL expected_status)
    message(SEND_ERROR "${name}: exit status ${status}, expected ${expected_status}\n${run}")
  endif()

  file(GLOB left LIST_DIRECTORIES true RELATIVE "${TEMP_DIR}" "${TEMP_DIR}/*" "${TEMP_DIR}/.*")
  if(NOT stays)
    if(left)
      message(SEND_ERROR "${name}: the run left ${left} in ${TEMP_DIR}\n${run}")
    endif()
    if(out MATCHES "kept the scratch")
      message(SEND_ERROR "${name}: a note on a scratch that was not kept\n${run}")
    endif()
    continue()
  endif()
  list(LENGTH left count)
  if(NOT count EQUAL 1)
    message(SEND_ERROR "${name}: expected one scratch directory, found [${left}]\n${run}")
    continue()
  endif()
  # The sandbox the check built is all there, for a look at what the tool saw.
  if(NOT EXISTS "${TEMP_DIR}/${left}/.claude/settings.json")
    message(SEND_ERROR "${name}: the kept scratch ${left} lacks .claude/settings.json")
  endif()
  # Captured, the note is in the failure's output, after the abort report.
  if(NOT out MATCHES "expected success;[^\n]*\n(note: run with[^\n]*\n)?note: kept the scratch directory [^\n]*${left}\n")
    message(SEND_ERROR "${name}: no note naming ${left} after the abort report\n${run}")
  endif()
endforeach()
file(REMOVE_RECURSE "${TEMP_DIR}")
