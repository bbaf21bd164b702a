# Runs a built program (through EMULATOR when cross-building) that writes a machine-readable
# report, checks its exit status and that the report parses: each line as JSON for
# FORMAT=json, the whole output as a document valid against JUNIT_SCHEMA for FORMAT=junit.
#
#   -DPROGRAM=path -DEMULATOR=wine-or-empty -DARGS=a|b -DENV=NAME=VALUE|... -DWORKDIR=dir
#   -DEXPECTED_STATUS=n -DFORMAT=json|junit [-DJUNIT_SCHEMA=file.xsd]

include(${CMAKE_CURRENT_LIST_DIR}/e2e_environment.cmake)

string(REPLACE "|" ";" args "${ARGS}")
string(REPLACE "|" ";" env "${ENV}")
clear_runner_environment()
apply_environment("${env}")

# The report goes to a file, not a variable: a CMake string cannot hold the NUL bytes a broken
# report might contain, and the validators must see the bytes exactly.
get_filename_component(program_name "${PROGRAM}" NAME_WE)
set(report "${WORKDIR}/${program_name}_${FORMAT}_report.out")
execute_process(
  COMMAND ${EMULATOR} ${PROGRAM} ${args}
  WORKING_DIRECTORY "${WORKDIR}"
  OUTPUT_FILE "${report}"
  ERROR_VARIABLE actual_stderr
  RESULT_VARIABLE actual_status)
if(NOT actual_status STREQUAL EXPECTED_STATUS)
  message(SEND_ERROR "exit status ${actual_status}, expected ${EXPECTED_STATUS}\n"
                     "--- stderr\n${actual_stderr}")
endif()

if(FORMAT STREQUAL "json")
  find_program(python NAMES python3 REQUIRED)
  execute_process(
    COMMAND "${python}" -c
      "import json,sys; [json.loads(l) for l in sys.stdin.buffer.read().split(b'\\n') if l]"
    INPUT_FILE "${report}"
    RESULT_VARIABLE parse_status
    ERROR_VARIABLE parse_error)
elseif(FORMAT STREQUAL "junit")
  find_program(xmllint NAMES xmllint REQUIRED)
  execute_process(
    COMMAND "${xmllint}" --noout --schema "${JUNIT_SCHEMA}" "${report}"
    RESULT_VARIABLE parse_status
    ERROR_VARIABLE parse_error)
else()
  message(FATAL_ERROR "unknown FORMAT '${FORMAT}'")
endif()
if(NOT parse_status EQUAL 0)
  message(SEND_ERROR "the ${FORMAT} report ${report} does not parse:\n${parse_error}")
endif()
