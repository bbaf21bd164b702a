// A test program with a table of cases beside a marked test, run end to end by CTest: the rows
// are listed, selected, run and reported one by one.
#include <iostream>
#include <string>

#include "runner/exec/test_abort.hpp"
#include "runner/exec/test_markers.hpp"

namespace {

struct Greeting {
  std::string name;
  std::string expected;
};

const runner::Row<Greeting> greetings[] = {
    runner::row("plain", Greeting{"Ada", "Hello, Ada!"}),
    runner::row("two_words", Greeting{"Grace Hopper", "Hello, Grace Hopper!"}),
    runner::row("wrong", Greeting{"Linus", "Hello, Linux!"}),
};

}  // namespace

RUNNER_TABLE(greets, greetings) {
  const std::string greeting = "Hello, " + row.name + "!";
  std::cout << greeting << "\n";
  if (greeting != row.expected) {
    runner::abort_test("expected " + row.expected + ", got " + greeting);
  }
}

RUNNER_TEST(stands_alone) {}
