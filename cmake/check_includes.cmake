cmake_minimum_required(VERSION 3.25)

# Fails when a project source includes a header by a relative or absolute path, or through a ".."
# component anywhere in the path (runner/exec/../report/x.hpp climbs out of exec's include root
# into the source tree). Such an include would bypass the include roots through which each
# library sees only what it depends on.
#
#   -DSOURCE_DIR=<project root>

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.hpp)
list(FILTER sources EXCLUDE REGEX "^build/")
set(offenders "")
foreach(source IN LISTS sources)
  file(STRINGS ${SOURCE_DIR}/${source} relative REGEX "^[ \t]*#[ \t]*include[ \t]*\"(\\.|/)")
  file(STRINGS ${SOURCE_DIR}/${source} climbing
    REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*[/\\])?\\.\\.[/\\\">]")
  set(lines ${relative} ${climbing})
  list(REMOVE_DUPLICATES lines)
  foreach(line IN LISTS lines)
    string(APPEND offenders "${source}: ${line}\n")
  endforeach()
endforeach()
if(offenders)
  message(FATAL_ERROR
    "includes must name a header from the project root, without \"..\":\n${offenders}")
endif()
