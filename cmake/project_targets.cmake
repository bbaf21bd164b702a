# Helpers that give every folder the same shape: one static library from its sources, one
# GoogleTest binary from its *_test.cpp files. Platform pairs (x_posix.cpp / x_win32.cpp) are
# picked by the target system.
#
# Layering is enforced by include paths: a library's headers are reachable only through an
# include root of its own (a link from <root>/<folder> to the folder), which it publishes to the
# targets that link it. A file can include a header of another folder only when its target
# declares that folder's library as a dependency, so a wrong-way include fails to compile.

function(_project_sources out)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "_(test|fuzz)\\.cpp$")
  if(WIN32)
    list(FILTER sources EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER sources EXCLUDE REGEX "_win32\\.cpp$")
  endif()
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# _project_include_root(NAME OUT): the include root of library NAME, holding only the current
# folder under its own path (runner/exec -> <root>/runner/exec).
function(_project_include_root name out)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${PROJECT_BINARY_DIR}/include_roots/${name})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# project_library(NAME [EXCLUDE file...] [DEPS lib...]): DEPS are exactly the project libraries
# whose headers the folder includes (and what they bring).
function(project_library name)
  cmake_parse_arguments(ARG "" "" "EXCLUDE;DEPS" ${ARGN})
  _project_sources(sources EXCLUDE ${ARG_EXCLUDE})
  _project_include_root(${name} root)
  set_property(GLOBAL APPEND PROPERTY PROJECT_LIBRARIES ${name})
  if(NOT sources)
    # A folder of headers only.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE $<BUILD_INTERFACE:${root}>)
    target_compile_features(${name} INTERFACE cxx_std_20)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  # The include root is the build tree's; an installed library has its headers under the
  # prefix's include/ instead (cmake/package.cmake). The warnings are ours alone, never a
  # consumer's.
  target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${root}>)
  target_compile_features(${name} PUBLIC cxx_std_20)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE $<BUILD_INTERFACE:project_warnings>)
endfunction()

# project_unit_tests(NAME [DEPS lib...]): NAME_test from every *_test.cpp of the folder.
function(project_unit_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  if(NOT BUILD_TESTING)
    return()
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(WIN32)
    list(FILTER tests EXCLUDE REGEX "_posix_test\\.cpp$")
  else()
    list(FILTER tests EXCLUDE REGEX "_win32_test\\.cpp$")
  endif()
  if(NOT tests)
    return()
  endif()
  add_executable(${name}_test ${tests})
  target_link_libraries(${name}_test PRIVATE ${ARG_DEPS} GTest::gtest_main project_warnings)
  target_compile_definitions(${name}_test PRIVATE
    PROJECT_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    TESTDATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/testdata")
  gtest_discover_tests(${name}_test DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
    PROPERTIES ENVIRONMENT "WINEDEBUG=-all")
endfunction()

# project_fuzz_targets([DEPS lib...]): with PROJECT_FUZZ, fuzz_<name> from every <name>_fuzz.cpp
# of the folder, linked with libFuzzer's main. The sanitizers come from the top-level options.
function(project_fuzz_targets)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  if(NOT PROJECT_FUZZ)
    return()
  endif()
  file(GLOB fuzzers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_fuzz.cpp)
  foreach(source IN LISTS fuzzers)
    get_filename_component(stem ${source} NAME_WE)
    string(REGEX REPLACE "_fuzz$" "" name ${stem})
    add_executable(fuzz_${name} ${source})
    target_link_libraries(fuzz_${name} PRIVATE ${ARG_DEPS} project_warnings)
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  endforeach()
endfunction()

# project_write_dependencies(FILE SOURCES_FILE): writes the project libraries' dependency lists as
# the build has them, one "folder -> folder..." line per library (sorted), for the check that
# holds ARCHITECTURE.md's drawing against them (cmake/check_drawing.cmake). Called once every
# library exists; links that are not project libraries (system libraries, GoogleTest) are left
# out. SOURCES_FILE gets a "folder: source..." line per library with the sources it compiles from
# its folder, so the check can hold the lists against what the sources include.
function(project_write_dependencies out sources_out)
  get_property(libraries GLOBAL PROPERTY PROJECT_LIBRARIES)
  set(lines "")
  set(source_lines "")
  foreach(library IN LISTS libraries)
    get_target_property(type ${library} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${library} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(links ${library} LINK_LIBRARIES)
    endif()
    _project_folder_of(${library} folder)
    set(dependencies "")
    foreach(link IN LISTS links)
      if(link IN_LIST libraries)
        _project_folder_of(${link} dependency)
        list(APPEND dependencies ${dependency})
      endif()
    endforeach()
    list(SORT dependencies)
    string(REPLACE ";" " " dependencies "${dependencies}")
    list(APPEND lines "${folder} -> ${dependencies}")

    get_target_property(sources ${library} SOURCES)
    set(own_sources "")
    foreach(source IN LISTS sources)
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${PROJECT_SOURCE_DIR}/${folder})
      file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
      if(relative MATCHES "^${folder}/[^/]+$")
        list(APPEND own_sources ${relative})
      endif()
    endforeach()
    string(REPLACE ";" " " own_sources "${own_sources}")
    list(APPEND source_lines "${folder}: ${own_sources}")
  endforeach()
  list(SORT lines)
  string(REPLACE ";" "\n" lines "${lines}")
  file(CONFIGURE OUTPUT ${out} CONTENT "${lines}\n" @ONLY)
  string(REPLACE ";" "\n" source_lines "${source_lines}")
  file(CONFIGURE OUTPUT ${sources_out} CONTENT "${source_lines}\n" @ONLY)
endfunction()

function(_project_folder_of library out)
  get_target_property(directory ${library} SOURCE_DIR)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${directory})
  set(${out} ${folder} PARENT_SCOPE)
endfunction()
