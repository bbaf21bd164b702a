# Runs a built program (through EMULATOR when cross-building) with the temporary directory
# pointed at a fresh, empty TEMP_DIR and checks that the run succeeds and leaves it empty.
#
#   -DPROGRAM=path -DEMULATOR=wine-or-empty -DTEMP_DIR=dir [-DARGS=a|b]

string(REPLACE "|" ";" args "${ARGS}")
file(REMOVE_RECURSE "${TEMP_DIR}")
file(MAKE_DIRECTORY "${TEMP_DIR}")
foreach(name TEST_NOCAPTURE TEST_THREADS TEST_SHUFFLE TEST_SHUFFLE_SEED TEST_ALLOW_UNSTABLE
        TEST_BACKTRACE)
  unset(ENV{${name}})
endforeach()
set(ENV{WINEDEBUG} -all)
# Under an emulator only the Windows variables move: Wine keeps its own server files in the
# Unix TMPDIR, which is not the program's to clean.
set(temp_variables TMP TEMP)
if(NOT EMULATOR)
  list(APPEND temp_variables TMPDIR)
endif()
foreach(name IN LISTS temp_variables)
  set(ENV{${name}} "${TEMP_DIR}")
endforeach()
execute_process(
  COMMAND ${EMULATOR} ${PROGRAM} ${args}
  OUTPUT_VARIABLE actual_stdout
  ERROR_VARIABLE actual_stderr
  RESULT_VARIABLE actual_status)
if(NOT actual_status EQUAL 0)
  message(SEND_ERROR "exit status ${actual_status}, expected 0\n"
                     "--- stdout\n${actual_stdout}\n--- stderr\n${actual_stderr}")
endif()
file(GLOB_RECURSE left LIST_DIRECTORIES true "${TEMP_DIR}/*" "${TEMP_DIR}/.*")
if(left)
  string(REPLACE ";" "\n" left "${left}")
  message(SEND_ERROR "the run left this behind in ${TEMP_DIR}:\n${left}")
endif()
