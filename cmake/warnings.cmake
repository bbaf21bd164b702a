# One interface target with the project's warning set; only our own targets link it, so
# GoogleTest and other third-party code keep their own flags.
#
# Warnings are errors only where this tree is the top project (its developers' builds and the
# suite). As a subproject (add_subdirectory, FetchContent) the libraries still get the warning
# set but not -Werror, so a consumer's newer compiler with a new warning cannot break its build;
# an installed package carries no warning flags at all. RUNNER_WERROR overrides either default.
option(RUNNER_WERROR "Treat the project's compiler warnings as errors" ${PROJECT_IS_TOP_LEVEL})
add_library(project_warnings INTERFACE)
target_compile_options(project_warnings INTERFACE
  -Wall -Wextra -Wpedantic
  -Wshadow -Wconversion -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual)
if(RUNNER_WERROR)
  target_compile_options(project_warnings INTERFACE -Werror)
endif()
