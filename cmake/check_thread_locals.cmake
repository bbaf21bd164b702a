cmake_minimum_required(VERSION 3.25)

# Fails when an object of FILES (libraries or object files, "|"-separated) registers a destructor
# for a thread-local object. With emulated thread-local storage (mingw-w64) a thread's storage
# can be freed at its exit before those destructors run, so one of them reads, and releases what
# it finds in, memory that another thread may already have been given: the project's
# thread-locals are plain values and pointers.
#   -DNM=<nm of the toolchain> -DFILES=a|b|...

string(REPLACE "|" ";" files "${FILES}")
set(found "")
foreach(file IN LISTS files)
  execute_process(COMMAND ${NM} -u ${file} RESULT_VARIABLE status OUTPUT_VARIABLE symbols
    ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} -u ${file} failed (${status}): ${error}")
  endif()
  if(symbols MATCHES "__cxa_thread_atexit")
    list(APPEND found ${file})
  endif()
endforeach()
if(found)
  string(REPLACE ";" "\n  " found "${found}")
  message(FATAL_ERROR "a thread-local object with a destructor in:\n  ${found}")
endif()
