# project_json_reader(TARGET): hands TARGET a real JSON reader (HAVE_JSON_READER) where one is at
# hand, so its tests can parse what they produce; without one those checks are left out and the
# byte-exact comparisons still run.
function(project_json_reader target)
  if(NOT CMAKE_CROSSCOMPILING)
    find_package(nlohmann_json 3 QUIET)
  endif()
  if(nlohmann_json_FOUND)
    target_link_libraries(${target} PRIVATE nlohmann_json::nlohmann_json)
    target_compile_definitions(${target} PRIVATE HAVE_JSON_READER=1)
    return()
  endif()
  # The package's include directory is the host's /usr/include, which must not join a cross
  # build; the reader is header-only, so a copy of just its own headers serves instead.
  find_path(JSON_READER_INCLUDE_DIR nlohmann/json.hpp PATHS /usr/include
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(JSON_READER_INCLUDE_DIR)
    file(COPY ${JSON_READER_INCLUDE_DIR}/nlohmann
      DESTINATION ${CMAKE_CURRENT_BINARY_DIR}/json_reader_include)
    target_include_directories(${target} SYSTEM PRIVATE
      ${CMAKE_CURRENT_BINARY_DIR}/json_reader_include)
    target_compile_definitions(${target} PRIVATE HAVE_JSON_READER=1)
  endif()
endfunction()
