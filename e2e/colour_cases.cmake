# End-to-end cases of the terminal colours (included by CMakeLists.txt). All run the same
# passing selection with colour forced on, so the golden files hold the exact bytes around the
# yellow "ignored" and the two green "ok".
set(colour_run --exact passes_quietly ignored_with_reason --test-threads 1)
set(colour_terminfo ${CMAKE_CURRENT_SOURCE_DIR}/terminfo)

# colour_case(NAME GOLDEN [ARGS a...] [ENV NAME=VALUE...]): like e2e_case, but compares with
# expected/colour_GOLDEN.out, so cases that must give the same bytes share one file, and
# standard error must stay empty.
function(colour_case name golden)
  cmake_parse_arguments(ARG "" "" "ARGS;ENV" ${ARGN})
  string(REPLACE ";" "|" args "${ARG_ARGS}")
  string(REPLACE ";" "|" env "${ARG_ENV}")
  add_test(NAME e2e.colour_${name} COMMAND ${CMAKE_COMMAND}
    -DPROGRAM=$<TARGET_FILE:e2e_fixture_tests> "-DEMULATOR=${TEST_EMULATOR}"
    "-DARGS=${args}" "-DENV=${env}" -DWORKDIR=${e2e_work_dir} -DEXPECTED_STATUS=0
    -DEXPECTED_STDOUT=${CMAKE_CURRENT_SOURCE_DIR}/expected/colour_${golden}.out
    -DEXPECTED_STDERR=${CMAKE_CURRENT_SOURCE_DIR}/expected/colour_empty.err
    -P ${PROJECT_SOURCE_DIR}/e2e/drivers/compare_output.cmake)
endfunction()

# The descriptions are private copies under names no system directory has, so each case only
# passes when the lookup really went where its variable points. The descriptions' bytes are the
# same on every platform, and so is the expected output.
colour_case(terminfo xterm ARGS --color always ${colour_run}
  ENV TERM=e2e-xterm-256color TERMINFO=${colour_terminfo})
# A missing directory is passed over; e2e-ansi lies in the hexadecimal subdirectory "65".
# (The list is split at ":", so the repository path must not hold a drive letter.)
colour_case(terminfo_dirs ansi ARGS --color always ${colour_run}
  ENV TERM=e2e-ansi TERMINFO_DIRS=${colour_terminfo}/missing:${colour_terminfo})
# An unknown terminal inside an MSYS terminal window gets the built-in MSYS sequences.
colour_case(msys msys ARGS --color always ${colour_run}
  ENV TERM=e2e-no-such-terminal MSYSCON=mintty.exe)

# Without a description the console attributes are used: no effect on POSIX, and on Windows
# (Wine) the attribute calls fail on the redirected output. Either way the text is plain.
colour_case(no_term plain ARGS --color always ${colour_run})
colour_case(unknown_term plain ARGS --color always ${colour_run}
  ENV TERM=e2e-no-such-terminal MSYSCON=bash.exe)
# Colour turned off ignores a usable description.
colour_case(never plain ARGS --color never ${colour_run}
  ENV TERM=e2e-xterm-256color TERMINFO=${colour_terminfo})
# NO_COLOR only turns off the automatic mode: colour asked for on the command line stays.
colour_case(no_color_always_wins xterm ARGS --color always ${colour_run}
  ENV NO_COLOR=1 TERM=e2e-xterm-256color TERMINFO=${colour_terminfo})
