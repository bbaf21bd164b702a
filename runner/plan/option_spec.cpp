/*
 * Keeps the command line's options as one constant table, which serves both parsing and help. The
 * scanner looks arguments up in it by name, lets takes_value decide whether an option consumes a
 * value, and rejects repeats of entries marked Once. The help is rendered from the same entries,
 * so a new row is accepted and, unless hidden, described without further wiring; acting on it
 * still needs code in the validation step. Row order matters twice: it is the help order, and it
 * settles which repeated option is reported when there are several.
 */
#include "runner/plan/option_spec.hpp"

#include <array>

namespace runner {

namespace {

using Occurrence = OptionSpec::Occurrence;

// Multi-line descriptions continue with twelve spaces of indentation to read well here; the help
// layout drops that indentation and rewraps each line.
constexpr std::array<OptionSpec, 24> option_table{{
    {"", "include-ignored", "", "Run ignored and not ignored tests", false, Occurrence::Once},
    {"", "ignored", "", "Run only ignored tests", false, Occurrence::Once},
    {"", "force-run-in-process", "",
     "Forces tests to run in-process, even when the build ends the whole process on an abort",
     false, Occurrence::Once},
    {"", "exclude-should-panic", "",
     "Excludes tests marked as having to abort, so that only the others are selected", false,
     Occurrence::Once},
    {"", "test", "", "Run tests and not benchmarks", false, Occurrence::Once},
    {"", "bench", "", "Run benchmarks instead of tests", false, Occurrence::Once},
    {"", "list", "", "List all tests and benchmarks", false, Occurrence::Once},
    {"", "fail-fast", "", "Don't start new tests after the first failure", false, Occurrence::Once},
    {"h", "help", "", "Display this message", false, Occurrence::Once},
    {"", "logfile", "PATH", "Write logs to the specified file (deprecated)", true,
     Occurrence::Once},
    {"", "no-capture", "", "don't capture stdout/stderr of each task, allow printing directly",
     false, Occurrence::Once},
    {"", "test-threads", "n_threads", "Number of threads used for running tests in parallel", true,
     Occurrence::Once},
    {"", "skip", "FILTER",
     "Skip tests whose names contain FILTER (this flag can be used multiple times)", true,
     Occurrence::Many},
    {"q", "quiet", "",
     "Display one character per test instead of one line. Alias to --format=terse", false,
     Occurrence::Once},
    {"", "exact", "", "Exactly match filters rather than by substring", false, Occurrence::Once},
    {"", "color", "auto|always|never",
     "Configure coloring of output:\n"
     "            auto   = colorize if stdout is a tty and tests are run on serially (default);\n"
     "            always = always colorize output;\n"
     "            never  = never colorize output;",
     true, Occurrence::Once},
    {"", "format", "pretty|terse|json|junit",
     "Configure formatting of output:\n"
     "            pretty = Print verbose output;\n"
     "            terse  = Display one character per test;\n"
     "            json   = Output a json document;\n"
     "            junit  = Output a JUnit document",
     true, Occurrence::Once},
    {"", "show-output", "", "Show captured stdout of successful tests", false, Occurrence::Once},
    {"Z", "", "unstable-options",
     "Enable nightly-only flags:\n"
     "            unstable-options = Allow use of experimental features",
     true, Occurrence::Once},
    {"", "report-time", "",
     "Show execution time of each test.\n"
     "\n"
     "            Threshold values for colorized output can be configured via\n"
     "            `TEST_TIME_UNIT`, `TEST_TIME_INTEGRATION` and\n"
     "            `TEST_TIME_DOCTEST` environment variables.\n"
     "\n"
     "            Expected format of environment variable is "
     "`VARIABLE=WARN_TIME,CRITICAL_TIME`.\n"
     "            Durations must be specified in milliseconds, e.g. `500,2000` means that the "
     "warn time\n"
     "            is 0.5 seconds, and the critical time is 2 seconds.\n"
     "\n"
     "            Not available for --format=terse",
     false, Occurrence::Once},
    {"", "ensure-time", "",
     "Treat excess of the test execution time limit as error.\n"
     "\n"
     "            Threshold values for this option can be configured via\n"
     "            `TEST_TIME_UNIT`, `TEST_TIME_INTEGRATION` and\n"
     "            `TEST_TIME_DOCTEST` environment variables.\n"
     "\n"
     "            Expected format of environment variable is "
     "`VARIABLE=WARN_TIME,CRITICAL_TIME`.\n"
     "\n"
     "            `CRITICAL_TIME` here means the limit that should not be exceeded by test.\n"
     "            ",
     false, Occurrence::Once},
    {"", "shuffle", "", "Run tests in random order", false, Occurrence::Once},
    {"", "shuffle-seed", "SEED",
     "Run tests in random order; seed the random number generator with SEED", true,
     Occurrence::Once},
    {"", "nocapture", "", "Deprecated, use `--no-capture`", false, Occurrence::Once, true},
}};

}  // namespace

// The span stays valid for the whole process, since the table has static storage and its views
// point at string literals. A row's position is its identity during a parse: the scanner keeps a
// parallel list of results, so `-q` and `--quiet` both land at index 13 and count as two uses of
// one option. `no-capture` (index 10) and `nocapture` (index 23) are separate rows, so giving each
// once passes the repeat check. Validation asks for options by literal name and expects to find
// them, so renaming or removing a row means changing those lookups too. The array size must also
// follow the number of rows.
std::span<const OptionSpec> runner_option_specs() { return option_table; }

}  // namespace runner
