// The checks of greet: each runs the built tool as its users would and judges its exit status
// and both streams. Golden files named relative to this file lie beside it, in golden/.
#include <chrono>
#include <cstdlib>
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

namespace {

const runner::Row<std::string> savers[] = {
    runner::row("ada", std::string("Ada")),
    runner::row("grace", std::string("Grace")),
    runner::row("linus", std::string("Linus")),
    runner::row("margaret", std::string("Margaret")),
};

}  // namespace

// Run side by side, each row's tool writes ./greeting.txt into its own scratch, never into the
// directory the tests were started in.
RUNNER_TABLE(saves_into_its_own_directory, savers) {
  toolcheck::Scratch scratch;
  toolcheck::tool("greet")
      .home(scratch)
      .cwd(scratch)
      .args({"--save", "greeting.txt", row})
      .run()
      .expect_success()
      .expect_stdout("");
  const std::string saved = scratch.read_file("greeting.txt");
  if (saved.rfind("Hello, " + row + "!", 0) != 0) {
    runner::abort_test("greeting.txt holds " + saved);
  }
}

// A relative directory is taken from the scratch.
RUNNER_TEST(saves_into_a_directory_of_the_scratch) {
  toolcheck::Scratch scratch;
  scratch.make_dir("out");
  toolcheck::tool("greet")
      .home(scratch)
      .cwd("out")
      .args({"--save", "g.txt", "Ada"})
      .run()
      .expect_success();
  scratch.read_file("out/g.txt");
}

// With a clean environment the tool sees the variables the kit keeps and sets, and the one the
// test sets; nothing of the test's own (CTest's TOOL_BIN_EXE_show_env among them).
RUNNER_TEST(sees_only_a_clean_environment) {
  toolcheck::Scratch scratch;
#ifdef _WIN32
  const char* names[] = {"APPDATA",   "ComSpec",  "GREETING",    "HOME",
                         "HOMEDRIVE", "HOMEPATH", "LC_ALL",      "LOCALAPPDATA",
                         "PATH",      "PATHEXT",  "SystemDrive", "SystemRoot",
                         "TEMP",      "TMP",      "USERPROFILE", "windir"};
  // Wine gives every program variables of its own (WINELOADER and the like).
  const char* others = "(WINE[A-Z0-9]*\n)*";
#else
  const char* names[] = {"GREETING", "HOME", "LC_ALL", "PATH", "TMPDIR"};
  const char* others = "";
#endif
  std::string expected = "^";
  for (const char* name : names) {
    expected.append(others).append(name).append("\n");  // a CR before it counts for none
  }
  toolcheck::tool("show_env")
      .clean_env(scratch)
      .env("GREETING", "Ahoy")
      .run()
      .expect_success()
      .expect_stdout_matches(expected.append(others).append("$"));
}

// A tool installed on the machine, by its bare name: found on PATH.
RUNNER_TEST(finds_an_installed_tool_on_its_path) {
  toolcheck::Tool("show_env").run().expect_success().expect_stdout_contains("PATH");
}

// Skipped unless asked for: the package check runs it to see how a failure is placed.
RUNNER_TEST(fails_when_asked) {
  if (std::getenv("GREET_EXAMPLE_FAIL") == nullptr) {
    runner::skip("runs only when GREET_EXAMPLE_FAIL is set");
  }
  toolcheck::tool("greet").arg("--loud").run().expect_success();
}
