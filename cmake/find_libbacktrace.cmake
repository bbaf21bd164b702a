# runner_find_libbacktrace(OUT): the libbacktrace.a that GCC installs beside libgcc (Debian:
# libgcc-12-dev, which g++ depends on), as the project's C++ compiler names it; empty when the
# compiler knows none. The stack traces of platform/ read the program's DWARF through it. Used
# by the build and again by the installed package, so a consumer's compiler finds its own.
function(runner_find_libbacktrace out)
  set(path "")
  if(CMAKE_CXX_COMPILER)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libbacktrace.a
      OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  # A compiler without it echoes the bare name back.
  if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
    set(path "")
  endif()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()
