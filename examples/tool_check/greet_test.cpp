// The checks of greet: each runs the built tool as its users would, and judges its exit status
// and both streams.
#include <chrono>
#include <string>

#include "runner/test.hpp"
#include "toolcheck/toolcheck.hpp"

namespace {

// The golden files have POSIX line ends, where the Windows build's tool writes "\r\n".
toolcheck::Tool greet() { return toolcheck::tool("greet").redact("\r\n", "\n"); }

std::string golden(const char* name) { return std::string(GOLDEN_DIR) + "/" + name; }

}  // namespace

RUNNER_TEST(greets_each_name_given) {
  greet()
      .args({"Ada", "Grace Hopper"})
      .run()
      .expect_success()
      .expect_stdout_golden(golden("two_names.out"))
      .expect_stderr("");
}

RUNNER_TEST(greets_each_line_of_its_input) {
  greet()
      .input("Ada\nLinus\n")
      .run()
      .expect_success()
      .expect_stdout_matches("^Hello, Ada!\r?\nHello, Linus!\r?\n$");
}

RUNNER_TEST(takes_the_greeting_from_its_home) {
  toolcheck::Scratch scratch;
  scratch.write_file(".greeting", "Howdy\n");
  greet()
      .home(scratch)
      .unset("GREETING")
      .arg("Ada")
      .run()
      .expect_success()
      .expect_stdout_contains("Howdy, Ada!");
}

RUNNER_TEST(the_environment_outranks_the_home) {
  toolcheck::Scratch scratch;
  scratch.write_file(".greeting", "Howdy\n");
  greet()
      .home(scratch)
      .env("GREETING", "Ahoy")
      .args({"--shout", "Ada"})
      .time_limit(std::chrono::seconds(30))
      .run()
      .expect_success()
      .expect_stdout_contains("AHOY, ADA!");
}

RUNNER_TEST(reads_the_names_from_a_file) {
  toolcheck::Scratch scratch;
  const auto names = scratch.write_file("names.txt", "Ada\n\nGrace Hopper\n");
  greet().home(scratch).arg("--from").arg(names).run().expect_success().expect_stdout_golden(
      golden("two_names.out"));
}

// The message names the file by the path given; the golden file has [SCRATCH] in its place.
RUNNER_TEST(names_a_file_it_cannot_read) {
  toolcheck::Scratch scratch;
  greet()
      .home(scratch)
      .args({"--from", scratch.path().generic_string() + "/nobody.txt"})
      .run()
      .expect_status(1)
      .expect_stdout("")
      .expect_stderr_golden(golden("missing_file.err"));
}

RUNNER_TEST(refuses_an_unknown_option) {
  greet()
      .args({"--loud", "Ada"})
      .run()
      .expect_status(2)
      .expect_stdout("")
      .expect_stderr_golden(golden("unknown_option.err"));
}
