#pragma once

// Checking a command-line tool from a runner test: the one header a test author includes.
//
//   #include "toolcheck/toolcheck.hpp"
//   #include "runner/test.hpp"
//
//   RUNNER_TEST(greets_from_its_config) {
//     toolcheck::Scratch scratch;                        // a private home, removed afterwards
//     scratch.write_file(".config/greet/name", "Ada\n");
//     toolcheck::tool("greet")                            // TOOL_BIN_EXE_greet, else beside us
//         .clean_env(scratch)                             // nothing of ours; scratch as home
//         .cwd(scratch)                                   // starts in the scratch
//         .args({"--loud", "hello world"})
//         .input("more\n")
//         .time_limit(std::chrono::seconds(10))
//         .run()
//         .expect_success()
//         .expect_stdout("HELLO WORLD, ADA\n")
//         .expect_stderr_golden("testdata/greet.stderr");
//   }
//
// - Scratch (scratch.hpp): a scratch directory that is the tools' home; files placed in it.
// - Tool and tool() (tool.hpp): finding, configuring and running the tool (Tool("name") for one
//   installed on PATH), its working directory (cwd) and a clean environment (clean_env); a run's
//   time limit is its .time_limit(), else TOOLCHECK_TIME_LIMIT (seconds), else none, and it ends
//   the tool with what it started, returning within a second of the limit.
// - runner::skip("reason") (runner/exec/test_skip.hpp): ends the test as ignored, at run time.
// - Result (result.hpp): how the tool ended (ToolEnd, tool_end.hpp: an exit, a signal, an
//   exception, its time limit, the runner) and both streams, and the expectations on them.
// - LinePattern, re(), glob(), any_lines() (line_patterns.hpp): a stream checked line by line
//   (Result::expect_stdout_lines, expect_stdout_starts_with, expect_stdout_has_line).
// - expect_golden and Redactions (golden.hpp, redaction.hpp): golden files with unstable text
//   redacted, found beside the test's source; TOOLCHECK_UPDATE_GOLDEN=1 writes them instead,
//   =review writes <golden>.new and fails, CI set keeps either from taking effect.
// - expect_exists, expect_absent, expect_file, expect_file_golden, expect_tree_golden
//   (files.hpp): the files and trees a tool wrote.
// Text compares read CR LF as LF (line_ends.hpp); Result::exact_line_ends() keeps every byte.
// - must_succeed (must_succeed.hpp): a set-up step of the test's own that has to work.
// A failed expectation aborts the test through runner::abort_test; with
// TOOLCHECK_KEEP_SCRATCH=1 its scratch directory stays behind, and the failure shows its path.

#include "toolcheck/files.hpp"
#include "toolcheck/golden.hpp"
#include "toolcheck/line_patterns.hpp"
#include "toolcheck/must_succeed.hpp"
#include "toolcheck/redaction.hpp"
#include "toolcheck/result.hpp"
#include "toolcheck/scratch.hpp"
#include "toolcheck/tool.hpp"
#include "toolcheck/tool_end.hpp"
