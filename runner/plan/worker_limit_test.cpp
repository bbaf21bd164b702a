/*
 * Checks the order of the sources for the worker count, and the fallback for the stack size,
 * against tables that stand for the environment.
 */
#include "runner/plan/worker_limit.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "testing/env_table.hpp"

namespace runner {
namespace {

TEST(WorkerLimit, ComesFromOptionThenVariableThenProcessors) {
  struct Row {
    const char* name;
    std::optional<std::size_t> option;
    std::optional<std::string> variable;
    std::size_t processors;
    std::variant<std::size_t, RunnerAbort> expected;
  };
  const RunnerAbort rejected_zero{"TEST_THREADS is `0`, should be a positive integer."};
  // The first row pairs an option with a variable that would stop the run, so it passes only if
  // the variable does not matter once the option is given. The refused values are quoted unchanged
  // in the message, even the empty one, which leaves two backquotes side by side.
  const Row rows[] = {
      {"option wins over a bad variable", 4, "abc", 8, std::size_t{4}},
      {"variable", std::nullopt, "3", 8, std::size_t{3}},
      {"variable with plus", std::nullopt, "+3", 8, std::size_t{3}},
      {"zero", std::nullopt, "0", 8, rejected_zero},
      {"minus", std::nullopt, "-1", 8,
       RunnerAbort{"TEST_THREADS is `-1`, should be a positive integer."}},
      {"letters", std::nullopt, "abc", 8,
       RunnerAbort{"TEST_THREADS is `abc`, should be a positive integer."}},
      {"empty", std::nullopt, "", 8,
       RunnerAbort{"TEST_THREADS is ``, should be a positive integer."}},
      {"beyond a machine word", std::nullopt, "99999999999999999999999", 8,
       RunnerAbort{"TEST_THREADS is `99999999999999999999999`, should be a positive integer."}},
      {"blank inside", std::nullopt, " 2", 8,
       RunnerAbort{"TEST_THREADS is ` 2`, should be a positive integer."}},
      {"processors", std::nullopt, std::nullopt, 8, std::size_t{8}},
      {"no processor count", std::nullopt, std::nullopt, 0, std::size_t{1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    test_support::EnvTable env;
    // Leaving the name out of the table is the unset case; an empty string is a set value and is
    // refused.
    if (row.variable) {
      env["TEST_THREADS"] = *row.variable;
    }
    // Compares whole variants, so a number cannot match a stop.
    EXPECT_EQ(worker_limit(row.option, test_support::env_table(env), row.processors), row.expected);
  }
}

TEST(WorkerLimit, StackSizeFallsBackToTwoMebibytes) {
  // 2 * 1024 * 1024 written out, so that a change of default_stack_size is noticed here.
  constexpr std::size_t fallback = 2097152;
  EXPECT_EQ(stack_size_from(std::nullopt), fallback);
  EXPECT_EQ(stack_size_from("8388608"), 8388608u);
  EXPECT_EQ(stack_size_from("+65536"), 65536u);
  // Zero is kept here, whereas TEST_THREADS refuses it.
  EXPECT_EQ(stack_size_from("0"), 0u);
  EXPECT_EQ(stack_size_from("-5"), fallback);
  EXPECT_EQ(stack_size_from("1m"), fallback);
  EXPECT_EQ(stack_size_from(""), fallback);
}

}  // namespace
}  // namespace runner
