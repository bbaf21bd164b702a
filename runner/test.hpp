#pragma once

// The one header a test author includes: everything a test program written on the runner uses.
//
//   #include "runner/test.hpp"
//
//   RUNNER_TEST(adds_up, runner::unit_test) {
//     if (1 + 1 != 2) {
//       runner::abort_test("arithmetic is broken");
//     }
//   }
//
// - The markers RUNNER_TEST, RUNNER_TEST_STATUS, RUNNER_BENCH and their attributes
//   (runner::ignore, runner::should_abort, runner::serial, runner::tags, the kinds), and
//   RUNNER_TABLE with runner::Row and runner::row() for a table of cases:
//   runner/exec/test_markers.hpp.
// - runner::abort_test(message), by which a test fails, and runner::TestAbort, what it throws:
//   runner/exec/test_abort.hpp.
// - runner::spawn_captured(body), a thread whose output and crash belong to the calling test,
//   and print_out/print_err: runner/exec/capture.hpp.
// - runner::skip(reason), which ends the running test as ignored, with its reason:
//   runner/exec/test_skip.hpp.
//
// The program links Runner::main (in this tree runner_main_entry), which provides main() and
// runs the marked tests; toolcheck/toolcheck.hpp adds the kit for checking a command-line tool.
// The headers named above are where each call is documented; include this one instead of them.

#include "runner/exec/capture.hpp"
#include "runner/exec/test_abort.hpp"
#include "runner/exec/test_markers.hpp"
#include "runner/exec/test_skip.hpp"
