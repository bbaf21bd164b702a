# Benchmarks built inside the main project, included by the top-level CMakeLists.txt once every
# library exists. Run by hand or by scripts/bench_runner.sh, never part of the test suite. (The
# runner benchmarks in this folder's CMakeLists.txt are a project of their own that builds the
# main one as a subdirectory, and so these too.)

# Side-by-side timings of ToolCommand::run and the intake scenarios, native only.
if(NOT WIN32)
  add_executable(toolrun_bench EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/toolrun_bench.cpp
    ${PROJECT_SOURCE_DIR}/tests/new_alarm_intake.cpp)
  target_link_libraries(toolrun_bench PRIVATE intake runner_cli project_warnings)
  add_dependencies(toolrun_bench flood vesk)
endif()

# Figures for the runner's front end on large catalogues, when Google Benchmark is at hand.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(benchmark QUIET)
  if(benchmark_FOUND)
    add_executable(cli_bench ${CMAKE_CURRENT_LIST_DIR}/cli_bench.cpp)
    target_link_libraries(cli_bench PRIVATE runner_cli benchmark::benchmark project_warnings)
    # Google Benchmark may come as a shared library only (Debian's does), so this program links
    # dynamically even where the others link statically.
    if(PROJECT_STATIC_LINK)
      get_target_property(options cli_bench LINK_OPTIONS)
      list(REMOVE_ITEM options -static)
      set_target_properties(cli_bench PROPERTIES LINK_OPTIONS "${options}")
    endif()
  endif()
endif()
