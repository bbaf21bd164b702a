/*
 * Checks the text that format_backtrace produces, first from hand-written stacks and then from a
 * real one. The fixed stacks pin which frames each style keeps, how they are numbered and how the
 * lines are laid out, whatever the build puts on a real stack. The last test runs an aborting body
 * through run_test_body and reads the report from the finished test's output, so recording,
 * trimming and capture are covered together. That path depends on the style set beforehand, which
 * a helper switches on for one run and then back to Off.
 */
#include "runner/exec/backtrace.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/exec/abort_report.hpp"
#include "runner/exec/scheduler.hpp"
#include "runner/exec/test_abort.hpp"

namespace runner {
namespace {

using platform::StackFrame;

// A worker's stack at abort_test, innermost first, as a build with line tables names it.
const std::vector<StackFrame> worker_stack = {
    {"platform::capture_stack_trace()", "platform/stack_trace_posix.cpp", 97},
    {"runner::(anonymous namespace)::trailer_for_this_report[abi:cxx11]()",
     "runner/exec/abort_report.cpp", 28},
    {"runner::write_abort_report[abi:cxx11](std::basic_string_view<char>, runner::AbortSite "
     "const&)",
     "runner/exec/abort_report.cpp", 63},
    {"runner::abort_test(std::string, std::source_location)", "runner/exec/test_abort.cpp", 8},
    {"check_the_answer(int)", "tests/answer.cpp", 12},
    {"answer_is_right()", "tests/answer.cpp", 20},
    {"std::optional<std::string> runner::detail::run_test_body<&answer_is_right>()",
     "runner/exec/test_markers.hpp", 120},
    {"std::_Function_handler<std::optional<std::string> (), ...>::_M_invoke(std::_Any_data const&)",
     "/usr/include/c++/12/bits/std_function.h", 291},
    {"std::function<std::optional<std::string> ()>::operator()() const",
     "/usr/include/c++/12/bits/std_function.h", 591},
    {"runner::run_test_body(runner::SelectedTest const&, runner::RunSettings const&)",
     "runner/exec/scheduler.cpp", 240},
    {"runner::(anonymous namespace)::hand_in(...)", "runner/exec/scheduler.cpp", 58},
    {"platform::(anonymous namespace)::thread_entry(void*)", "platform/thread_posix.cpp", 31},
    {"start_thread", "", 0},
    {"", "", 0},
};

// Frames 0 to 3 are abort machinery, so the kept range begins at 4. The first body caller after
// that is runner::run_test_body at 9, and the glue at 8, 7 and 6 is then peeled off from the outer
// end. That leaves frames 4 and 5, which are renumbered 0 and 1.
TEST(FormatBacktrace, ShortStartsAtTheAbortingCodeAndEndsAtTheTestBody) {
  EXPECT_EQ(format_backtrace(worker_stack, BacktraceStyle::Short),
            "stack backtrace:\n"
            "  0: check_the_answer(int)\n"
            "             at tests/answer.cpp:12\n"
            "  1: answer_is_right()\n"
            "             at tests/answer.cpp:20\n"
            "note: Some details are omitted, run with `TEST_BACKTRACE=full` for a verbose "
            "backtrace.\n");
}

// Nothing is trimmed in this style, so the printed numbers equal the indexes in worker_stack.
TEST(FormatBacktrace, FullShowsEveryFrameAndUnnamedOnesHonestly) {
  const std::string full = format_backtrace(worker_stack, BacktraceStyle::Full);
  // rfind with position 0 can match only at the very start, which makes this a prefix check.
  EXPECT_EQ(full.rfind("stack backtrace:\n  0: platform::capture_stack_trace()\n"
                       "             at platform/stack_trace_posix.cpp:97\n",
                       0),
            0u)
      << full;
  // Neither of the last two frames has a file, so no "at" line follows them. Ending here also
  // shows that the note about the full style is left out.
  EXPECT_TRUE(full.ends_with("  12: start_thread\n  13: <unknown>\n")) << full;
  EXPECT_NE(full.find("  9: runner::run_test_body("), std::string::npos) << full;
}

// Off returns before the heading is added, so the result is an empty string and not a heading
// without frames.
TEST(FormatBacktrace, OffGivesNothing) {
  EXPECT_EQ(format_backtrace(worker_stack, BacktraceStyle::Off), "");
}

// Runs the Short style over stacks that lack the usual landmarks, where trimming too much would
// lose the frame a reader needs.
TEST(FormatBacktrace, ShortKeepsWhatItCannotPlace) {
  struct Row {
    const char* name;
    std::vector<StackFrame> frames;
    std::string expected_frames;
  };
  // In the second row the name goes on with "_helper" after "runner::abort_test", so names()
  // rejects it and the frame stays. In the third, the range begins at 1 and run_test_body ends it
  // at 3; dropping the std:: wrapper moves the end to 2, and the loop stops there because one
  // frame is left. In the fourth, "main" must match from the start of a name, so
  // runner::runner_main is kept.
  const Row rows[] = {
      {"no names at all", {{}, {}}, "  0: <unknown>\n  1: <unknown>\n"},
      {"a prefix of a machinery name is not machinery",
       {{"runner::abort_test_helper()", "", 0}, {"main", "", 0}},
       "  0: runner::abort_test_helper()\n"},
      {"a body inlined into its adapter keeps the adapter",
       {{"runner::abort_test(std::string, std::source_location)", "", 0},
        {"std::optional<std::string> runner::detail::run_test_body<&(fails())>()", "", 0},
        {"std::_Function_handler<...>::_M_invoke(std::_Any_data const&)", "", 0},
        {"runner::run_test_body(runner::SelectedTest const&, runner::RunSettings const&)", "", 0}},
       "  0: std::optional<std::string> runner::detail::run_test_body<&(fails())>()\n"},
      {"the main thread stops above main",
       {{"runner::abort_runner(runner::RunnerAbort const&, std::source_location)", "", 0},
        {"runner::runner_main(...)", "runner/cli/runner_main.cpp", 70},
        {"main", "", 0},
        {"__libc_start_main", "", 0}},
       "  0: runner::runner_main(...)\n             at runner/cli/runner_main.cpp:70\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string text = format_backtrace(row.frames, BacktraceStyle::Short);
    // The closing note is cut off so that a row lists frames only; the first test checks its
    // wording.
    EXPECT_EQ(text.substr(0, text.find("note: ")), "stack backtrace:\n" + row.expected_frames);
  }
}

// Kept out of line, so the recorded stack has a frame of this name to find.
[[gnu::noinline]] void gives_up_in_a_named_function() { abort_test("gave up"); }

// A test that aborts in a function of its own, run as a worker runs it with the style set.
std::string output_with_style(BacktraceStyle style) {
  // The return statement gives the lambda a TestResult to return, although abort_test leaves by
  // throwing before it is reached.
  SelectedTest test{0, {}, [] {
                      gives_up_in_a_named_function();
                      return TestResult();
                    }};
  test.descriptor.name = "gives_up";
  // The style has to be set before the run, because the stack is recorded inside abort_test while
  // the body is still on it.
  set_backtrace_style(style);
  const FinishedTest finished = run_test_body(test, RunSettings{});
  // Other tests in this process write abort reports too, and would carry a backtrace if the style
  // stayed on.
  set_backtrace_style(BacktraceStyle::Off);
  return finished.output;
}

// The recorded stack is real: the test's own function is in it, numbered from 0, and the short
// style leaves out the runner frames that the full one shows.
TEST(AbortReportBacktrace, RecordsTheStackAtTheAbort) {
  const std::string short_trace = output_with_style(BacktraceStyle::Short);
  const std::string full_trace = output_with_style(BacktraceStyle::Full);
  for (const std::string* output : {&short_trace, &full_trace}) {
    // Matching across the line breaks proves that the message, the heading and frame 0 follow each
    // other directly.
    const auto trace = output->find(":\ngave up\nstack backtrace:\n  0: ");
    ASSERT_NE(trace, std::string::npos) << *output;
    // The search starts at the trace, so a match earlier in the output cannot satisfy it.
    EXPECT_NE(output->find("gives_up_in_a_named_function", trace), std::string::npos) << *output;
    // The hint on switching backtraces on must not appear next to a backtrace.
    EXPECT_EQ(output->find("note: run with `TEST_BACKTRACE=1`"), std::string::npos) << *output;
  }
  EXPECT_EQ(short_trace.find("runner::run_test_body"), std::string::npos) << short_trace;
  EXPECT_EQ(short_trace.find("runner::abort_test"), std::string::npos) << short_trace;
  // The aborting function must be frame 0 itself, so a single machinery frame left above it would
  // fail here.
  EXPECT_NE(short_trace.find(":\ngave up\nstack backtrace:\n  0: "
                             "runner::(anonymous namespace)::gives_up_in_a_named_function()"),
            std::string::npos)
      << short_trace;
  // Finding these names in the full trace shows that their absence from the short one comes from
  // trimming and not from missing symbol names.
  EXPECT_NE(full_trace.find("runner::run_test_body"), std::string::npos) << full_trace;
  EXPECT_NE(full_trace.find("runner::abort_test"), std::string::npos) << full_trace;
}

}  // namespace
}  // namespace runner
