# Validates JUnit report files kept as golden files against the schema, as validate_junit_file
# does for a real file: the masked times, timestamp and host are given values first.
#
#   -DFILES=a.log|b.log -DJUNIT_SCHEMA=file.xsd -DWORKDIR=dir

include(${CMAKE_CURRENT_LIST_DIR}/e2e_environment.cmake)

string(REPLACE "|" ";" files "${FILES}")
file(MAKE_DIRECTORY "${WORKDIR}")
foreach(golden IN LISTS files)
  get_filename_component(name "${golden}" NAME)
  file(READ "${golden}" xml)
  string(REPLACE "\"<time>\"" "\"0.000\"" xml "${xml}")
  string(REPLACE "\"<timestamp>\"" "\"2000-01-01T00:00:00\"" xml "${xml}")
  string(REPLACE "\"<host>\"" "\"host\"" xml "${xml}")
  file(WRITE "${WORKDIR}/${name}.xml" "${xml}")
  validate_junit_file("${WORKDIR}/${name}.xml" "${JUNIT_SCHEMA}" valid errors)
  if(NOT valid EQUAL 0)
    message(SEND_ERROR "${golden} is not a valid JUnit document:\n${errors}")
  endif()
endforeach()
