# Runs a built program (through EMULATOR when cross-building) and compares its standard output,
# optionally its standard error and a file it writes, and its exit status with expectations.
#
#   -DPROGRAM=path -DEMULATOR=wine-or-empty -DARGS=a|b|c -DENV=NAME=VALUE|...
#   -DWORKDIR=dir -DEXPECTED_STATUS=n -DEXPECTED_STDOUT=file [-DEXPECTED_STDERR=file]
#   [-DOUTPUT_FILE=name-in-WORKDIR -DEXPECTED_FILE=file [-DSEED_FILE=file]]
#   [-DFRESH_DIR=name-in-WORKDIR]
#   [-DOUTPUT_DIR=name-in-WORKDIR -DEXPECTED_LISTING=file]
#
# Lists use "|" because ";" would be split by add_test. With UPDATE_GOLDEN set in the
# environment the expectation files are rewritten from the (masked) actual output instead.

# Everything that varies from run to run is masked here, and only here: run times, thread ids,
# the source positions inside the runner's own files and the intake's, the program path the help
# shows, and the full path of a scratch directory that could not be made.
function(mask_varying text_var)
  set(text "${${text_var}}")
  string(REGEX REPLACE "^Usage: [^ ]+ " "Usage: <program> " text "${text}")
  string(REGEX REPLACE "finished in [0-9]+\\.[0-9]+s" "finished in <time>s" text "${text}")
  string(REGEX REPLACE "<[0-9]+\\.[0-9][0-9][0-9]s>" "<<time>s>" text "${text}")
  string(REGEX REPLACE "\"exec_time\": [0-9.]+" "\"exec_time\": <time>" text "${text}")
  string(REGEX REPLACE "path: \"[^\"]*[/\\]\\.tmp[A-Za-z0-9]+\"" "path: \"<scratch>\""
         text "${text}")
  string(REGEX REPLACE "scratch: [^\n ]*[/\\]\\.tmp[A-Za-z0-9]+" "scratch: <scratch>"
         text "${text}")
  string(REGEX REPLACE " took [0-9]+\\.[0-9][0-9][0-9] s," " took <time> s," text "${text}")
  # A JUnit report's times that are not whole (three decimals in a report file, the shortest
  # text on standard output), a report file's start and machine.
  string(REGEX REPLACE " time=\"[0-9]+\\.[0-9]+\"" " time=\"<time>\"" text "${text}")
  string(REGEX REPLACE " timestamp=\"[0-9T:-]+\" hostname=\"[^\"]*\""
         " timestamp=\"<timestamp>\" hostname=\"<host>\"" text "${text}")
  string(REGEX REPLACE "' \\([0-9]+\\) panicked at " "' (<tid>) panicked at " text "${text}")
  string(REGEX REPLACE "panicked at (runner[/\\\\][^:]+):[0-9]+:[0-9]+:"
         "panicked at \\1:<line>:<column>:" text "${text}")
  # The intake's own positions, its scenarios' abort sites and its checks' places in the JSON
  # and JUnit listings, move whenever tests/new_alarm_intake.cpp is edited; the intake tests hold
  # them against the file itself.
  set(intake_source "tests[/\\\\]+new_alarm_intake\\.cpp")
  string(REGEX REPLACE "(${intake_source}):[0-9]+:[0-9]+:" "\\1:<line>:<column>:" text "${text}")
  string(CONCAT intake_place "(\"source_path\": \"${intake_source}\", \"start_line\": )[0-9]+"
         "(, \"start_col\": )[0-9]+(, \"end_line\": )[0-9]+(, \"end_col\": )[0-9]+")
  string(REGEX REPLACE "${intake_place}" "\\1<line>\\2<column>\\3<line>\\4<column>" text "${text}")
  string(REGEX REPLACE "( file=\"${intake_source}\" line=\")[0-9]+\"" "\\1<line>\"" text "${text}")
  # A history file's times (TEST_HISTORY_FILE), in nanoseconds.
  string(REGEX REPLACE "(^|\n)(passed|failed) [0-9]+ " "\\1\\2 <ns> " text "${text}")
  set(${text_var} "${text}" PARENT_SCOPE)
endfunction()

function(compare what actual expected_file)
  mask_varying(actual)
  if(DEFINED ENV{UPDATE_GOLDEN})
    file(WRITE "${expected_file}" "${actual}")
    return()
  endif()
  file(READ "${expected_file}" expected)
  if(NOT actual STREQUAL expected)
    message(SEND_ERROR "${what} differs from ${expected_file}\n--- expected\n${expected}"
                       "\n--- actual\n${actual}\n---")
  endif()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/e2e_environment.cmake)

string(REPLACE "|" ";" args "${ARGS}")
string(REPLACE "|" ";" env "${ENV}")
if(OUTPUT_FILE)
  file(REMOVE "${WORKDIR}/${OUTPUT_FILE}")
  # A file the program reads before it writes it anew (a history file).
  if(SEED_FILE)
    file(COPY_FILE "${SEED_FILE}" "${WORKDIR}/${OUTPUT_FILE}")
  endif()
endif()
if(FRESH_DIR)
  file(REMOVE_RECURSE "${WORKDIR}/${FRESH_DIR}")
  file(MAKE_DIRECTORY "${WORKDIR}/${FRESH_DIR}")
endif()
if(OUTPUT_DIR)
  file(REMOVE_RECURSE "${WORKDIR}/${OUTPUT_DIR}")
  file(MAKE_DIRECTORY "${WORKDIR}/${OUTPUT_DIR}")
endif()

clear_runner_environment()
# Likewise the terminal description lookup: no caller's TERM, description directories or
# ~/.terminfo. Wine finds its prefix through HOME, so the prefix is pinned first.
foreach(name TERM TERMINFO TERMINFO_DIRS MSYSCON)
  unset(ENV{${name}})
endforeach()
if(EMULATOR AND NOT DEFINED ENV{WINEPREFIX} AND DEFINED ENV{HOME})
  set(ENV{WINEPREFIX} "$ENV{HOME}/.wine")
endif()
file(MAKE_DIRECTORY "${WORKDIR}/empty_home")
set(ENV{HOME} "${WORKDIR}/empty_home")
apply_environment("${env}")
execute_process(
  COMMAND ${EMULATOR} ${PROGRAM} ${args}
  WORKING_DIRECTORY "${WORKDIR}"
  OUTPUT_VARIABLE actual_stdout
  ERROR_VARIABLE actual_stderr
  RESULT_VARIABLE actual_status)
# The emulator's note that it repeated a run Wine cut short is for the log, not part of the
# program's output.
if(EMULATOR AND actual_stderr MATCHES
   "^(retrying [^\n]* after (a Wine client error|a silent status 1))\n")
  message(STATUS "${CMAKE_MATCH_1}")
  string(LENGTH "${CMAKE_MATCH_0}" note_length)
  string(SUBSTRING "${actual_stderr}" ${note_length} -1 actual_stderr)
endif()

if(NOT actual_status STREQUAL EXPECTED_STATUS)
  message(SEND_ERROR "exit status ${actual_status}, expected ${EXPECTED_STATUS}\n"
                     "--- stdout\n${actual_stdout}\n--- stderr\n${actual_stderr}")
endif()
compare("standard output" "${actual_stdout}" "${EXPECTED_STDOUT}")
if(EXPECTED_STDERR)
  compare("standard error" "${actual_stderr}" "${EXPECTED_STDERR}")
endif()
if(OUTPUT_FILE)
  file(READ "${WORKDIR}/${OUTPUT_FILE}" written)
  compare("${OUTPUT_FILE}" "${written}" "${EXPECTED_FILE}")
endif()
# A directory the run fills: every entry in it, one relative path a line, sorted, with the random
# part of scratch directory names masked.
if(OUTPUT_DIR)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${WORKDIR}/${OUTPUT_DIR}"
       "${WORKDIR}/${OUTPUT_DIR}/*")
  list(SORT entries)
  list(JOIN entries "\n" listing)
  string(REGEX REPLACE "tmp[A-Za-z0-9][A-Za-z0-9][A-Za-z0-9][A-Za-z0-9][A-Za-z0-9][A-Za-z0-9]"
         "tmp<name>" listing "${listing}")
  compare("${OUTPUT_DIR}" "${listing}\n" "${EXPECTED_LISTING}")
endif()
