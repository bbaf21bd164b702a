# The package other projects build their tests with. After `cmake --install`,
# find_package(Runner CONFIG) gives the public targets and runner_discover_tests; as a subproject
# (add_subdirectory, FetchContent) the same Runner:: names are aliases of the targets here, so a
# consumer's CMakeLists reads the same either way.
#
#   Runner::runner     the runner library: markers, abort, registry, runner_main; no main; its
#                      front header for test authors is runner/test.hpp
#   Runner::main       Runner::runner plus the entry with main and the default catalogue
#   Runner::toolcheck  the kit for checking a command-line tool from a test
#
# The libraries beneath them travel too, since a static library needs what it links; they are
# exported as Runner::internal_<library>, names that promise nothing.

set_target_properties(runner_cli PROPERTIES EXPORT_NAME runner)
set_target_properties(runner_main_entry PROPERTIES EXPORT_NAME main)
set_target_properties(toolcheck PROPERTIES EXPORT_NAME toolcheck)
add_library(Runner::runner ALIAS runner_cli)
add_library(Runner::main ALIAS runner_main_entry)
add_library(Runner::toolcheck ALIAS toolcheck)

set(runner_internal_libraries platform text terminal toolrun runner_core runner_exec
  runner_report runner_plan runner_default_catalogue)
foreach(library IN LISTS runner_internal_libraries)
  set_target_properties(${library} PROPERTIES EXPORT_NAME internal_${library})
endforeach()
set(runner_package_targets runner_cli runner_main_entry toolcheck ${runner_internal_libraries})

# A consumer's test sources are named in its reports (JUnit `file`, annotations, abort locations)
# relative to its own source root, as this tree's are relative to ours: source_location and
# __FILE__ are mapped, debug information is not. RunnerConfig.cmake does the same for a consumer
# of the installed package (the function is in runner_discover_tests.cmake, which both load).
if(NOT PROJECT_IS_TOP_LEVEL)
  runner_map_consumer_paths(runner_cli)
  # A consumer that installs its own project does not install ours with it.
  return()
endif()

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)
set(runner_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Runner)

# In a shared prefix (/usr/local/lib) a libtext.a or libplatform.a could be anybody's.
foreach(target IN LISTS runner_package_targets)
  if(NOT target MATCHES "^runner_")
    set_target_properties(${target} PROPERTIES OUTPUT_NAME runner_${target})
  endif()
endforeach()

# Every header of each library, under its folder, so the installed tree is included the way the
# sources are ("runner/exec/test_markers.hpp"). A public header includes its neighbours and the
# headers of the libraries beneath, which are all in this set.
set(runner_package_folders "")
foreach(target IN LISTS runner_package_targets)
  get_target_property(directory ${target} SOURCE_DIR)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${directory})
  list(APPEND runner_package_folders ${folder})
endforeach()
list(REMOVE_DUPLICATES runner_package_folders)
# Headers that only the folder's own tests include (*_test_support.hpp) stay behind; the front
# header for test authors, runner/test.hpp, goes above the rooms it gathers.
foreach(folder IN LISTS runner_package_folders)
  file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.hpp)
  list(FILTER headers EXCLUDE REGEX "_test_support\\.hpp$")
  install(FILES ${headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${folder})
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/runner/test.hpp DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/runner)

install(TARGETS ${runner_package_targets} EXPORT RunnerTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT RunnerTargets NAMESPACE Runner:: DESTINATION ${runner_package_dir})

# GCC's libbacktrace.a, which platform/ links on POSIX, is not recorded in the export: the
# package configuration asks the consumer's compiler for it (see RunnerConfig.cmake.in).
if(WIN32)
  set(runner_needs_libbacktrace OFF)
  set(runner_built_libbacktrace "")
else()
  set(runner_needs_libbacktrace ON)
  runner_find_libbacktrace(runner_built_libbacktrace)
endif()
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/RunnerConfig.cmake.in
  ${PROJECT_BINARY_DIR}/package/RunnerConfig.cmake INSTALL_DESTINATION ${runner_package_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/RunnerConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/package/RunnerConfig.cmake
  ${PROJECT_BINARY_DIR}/package/RunnerConfigVersion.cmake
  ${PROJECT_SOURCE_DIR}/cmake/runner_discover_tests.cmake
  ${PROJECT_SOURCE_DIR}/cmake/runner_discover_tests_impl.cmake
  ${PROJECT_SOURCE_DIR}/cmake/toolcheck_case_files.cmake
  ${PROJECT_SOURCE_DIR}/cmake/find_libbacktrace.cmake
  DESTINATION ${runner_package_dir})
