// The checks of greet: each runs the built tool as its users would and judges its exit status
// and both streams. Golden files named relative to this file lie beside it, in golden/.
#include <string>
#include <vector>

#include "runner/test.hpp"
#include "toolcheck/toolcheck.hpp"

namespace {

// A greeting: the arguments, the input, the home's .greeting and $GREETING ("" for none).
struct Greeting {
  std::vector<std::string> args;
  std::string input;
  std::string home;
  std::string env;
  std::string out;
};

const runner::Row<Greeting> greetings[] = {
    runner::row(
        "each_name_given",
        Greeting{{"Ada", "Grace Hopper"}, "", "", "", "Hello, Ada!\nHello, Grace Hopper!\n"}),
    runner::row("each_line_of_its_input",
                Greeting{{}, "Ada\n\nLinus\n", "", "", "Hello, Ada!\nHello, Linus!\n"}),
    runner::row("from_its_home", Greeting{{"Ada"}, "", "Howdy\n", "", "Howdy, Ada!\n"}),
    runner::row("the_environment_outranks_the_home",
                Greeting{{"--shout", "Ada"}, "", "Howdy\n", "Ahoy", "AHOY, ADA!\n"}),
};

}  // namespace

RUNNER_TABLE(greets, greetings) {
  toolcheck::Scratch scratch;
  scratch.write_file(".greeting", row.home);
  toolcheck::tool("greet")
      .home(scratch)
      .env("GREETING", row.env)
      .args(row.args)
      .input(row.input)
      .run()
      .expect_success()
      .expect_stdout(row.out)
      .expect_stderr("");
}

RUNNER_TEST(reads_the_names_from_a_file) {
  toolcheck::Scratch scratch;
  const auto names = scratch.write_file("names.txt", "Ada\n\nGrace Hopper\n");
  toolcheck::tool("greet").arg("--from").arg(names).run().expect_stdout_golden(
      "golden/two_names.out");
}

// The message names the file by the path given; the golden file has [SCRATCH] in its place.
RUNNER_TEST(names_a_file_it_cannot_read) {
  toolcheck::Scratch scratch;
  toolcheck::tool("greet")
      .home(scratch)
      .args({"--from", scratch.path().generic_string() + "/nobody.txt"})
      .run()
      .expect_status(1)
      .expect_stdout("")
      .expect_stderr_golden("golden/missing_file.err");
}

RUNNER_TEST(refuses_an_unknown_option) {
  toolcheck::tool("greet")
      .args({"--loud", "Ada"})
      .run()
      .expect_status(2)
      .expect_stdout("")
      .expect_stderr_lines({"greet: unknown option '--loud'", toolcheck::glob("usage: greet *")});
}
