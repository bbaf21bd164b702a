/*
 * Turns the argument list into runner options in two passes. `scan` matches arguments against the
 * option table and collects counts, values and free arguments, without judging what a value means.
 * `validate` then reads that collection through a `Validator` in a fixed order, consulting the
 * environment where an option leaves a choice open; the first check that fails decides the
 * message. Help is answered between the passes, so a scanning error beats help, while help beats a
 * bad value.
 */
#include "runner/plan/parse_command_line.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/os_string.hpp"
#include "runner/core/decimal.hpp"
#include "runner/plan/option_spec.hpp"
#include "runner/plan/render_help.hpp"
#include "runner/plan/time_limits.hpp"

namespace runner {

namespace {

using Occurrence = OptionSpec::Occurrence;

// What scanning found for one option of the table: how often it occurred and its values.
struct Occurrences {
  // Counted apart from `values` because a flag occurs without leaving a value.
  std::size_t count = 0;
  std::vector<std::string> values;
};

struct Scanned {
  std::vector<Occurrences> options;  // parallel to the option table
  std::vector<std::string> free_arguments;
};

// Bytes of the UTF-8 character that starts with `lead`; arguments are valid UTF-8.
std::size_t utf8_length(char lead) {
  // Plain char may be signed; without the cast a lead byte such as 0xC3 could be negative and fall
  // through to length 1.
  const auto byte = static_cast<unsigned char>(lead);
  // Tested from the highest range down, so each threshold needs no upper bound: 0xE2 fails the
  // first test, passes the second and gives 3.
  if (byte >= 0xF0) {
    return 4;
  }
  if (byte >= 0xE0) {
    return 3;
  }
  if (byte >= 0xC0) {
    return 2;
  }
  return 1;
}

// Counts characters, not bytes: a two-byte "é" qualifies, "ab" does not. The empty check must come
// first because front() needs a byte to read.
bool is_one_character(std::string_view text) {
  return !text.empty() && utf8_length(text.front()) == text.size();
}

std::optional<std::size_t> find_short(std::span<const OptionSpec> table, std::string_view name) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (!table[i].short_name.empty() && table[i].short_name == name) {
      return i;
    }
  }
  return std::nullopt;
}

std::optional<std::size_t> find_long(std::span<const OptionSpec> table, std::string_view name) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    // An option with only a short name has an empty long name. "--=x" looks up an empty name,
    // which would match such an option without the first condition.
    if (!table[i].long_name.empty() && table[i].long_name == name) {
      return i;
    }
  }
  return std::nullopt;
}

std::string quoted_message(std::string_view before, std::string_view name, std::string_view after) {
  std::string message(before);
  message += name;
  message += after;
  return message;
}

// Scans arguments after the program path. The first error met ends scanning.
std::variant<Scanned, UsageError> scan(std::span<const OptionSpec> table,
                                       std::span<const std::string> args) {
  Scanned scanned;
  // One slot per table entry, so an index found in the table is valid here too, also for options
  // that never occur.
  scanned.options.resize(table.size());

  // Records one occurrence of option `index`, named `name` as written; a value-taking option
  // takes `attached` or else the next argument.
  std::size_t next = 0;
  auto take = [&](std::size_t index, std::string_view name,
                  std::optional<std::string_view> attached) -> std::optional<UsageError> {
    const OptionSpec& option = table[index];
    Occurrences& found = scanned.options[index];
    if (!option.takes_value) {
      // An attached empty text counts as a value: "--q=" is refused just like "--help=yes".
      if (attached) {
        return UsageError{quoted_message("Option '", name, "' does not take an argument")};
      }
      ++found.count;
      return std::nullopt;
    }
    if (attached) {
      found.values.emplace_back(*attached);
    } else if (next < args.size()) {
      // The next argument is taken whatever it looks like, even "--" or another option's name.
      // Advancing `next` here keeps the main loop from scanning it again.
      found.values.push_back(args[next++]);
    } else {
      return UsageError{quoted_message("Argument to option '", name, "' missing")};
    }
    ++found.count;
    return std::nullopt;
  };

  while (next < args.size()) {
    // `next` moves past the option before it is handled, so that `take` finds the option's value
    // there.
    const std::string_view arg = args[next++];
    if (arg == "--") {
      for (; next < args.size(); ++next) {
        scanned.free_arguments.push_back(args[next]);
      }
      break;
    }
    // A lone "-" and an empty argument are free arguments, not options.
    if (arg.size() < 2 || arg.front() != '-') {
      scanned.free_arguments.emplace_back(arg);
      continue;
    }
    if (arg.starts_with("--")) {
      const std::string_view body = arg.substr(2);
      // Only the first "=" separates: "--skip=a=b" gives the name "skip" and the value "a=b".
      // Without one, `equals` is npos and the name below is the whole body.
      const std::size_t equals = body.find('=');
      const std::string_view name = body.substr(0, equals);
      std::optional<std::string_view> attached;
      if (equals != std::string_view::npos) {
        attached = body.substr(equals + 1);
      }
      // A single character after two dashes is looked up as a short name, so "--q" means "-q". No
      // long name is lost by this, as they have at least two characters.
      const std::optional<std::size_t> index =
          is_one_character(name) ? find_short(table, name) : find_long(table, name);
      if (!index) {
        return UsageError{quoted_message("Unrecognized option: '", name, "'")};
      }
      if (auto error = take(*index, name, attached)) {
        return *error;
      }
      continue;
    }
    std::string_view group = arg.substr(1);
    // Walks a group of short options such as "-qZunstable-options": "q" is a flag and the loop
    // goes on, then "Z" takes a value and receives the rest, "unstable-options".
    while (!group.empty()) {
      // Cuts a whole character rather than a byte, so an error message quotes it intact.
      const std::string_view name = group.substr(0, utf8_length(group.front()));
      group.remove_prefix(name.size());
      const std::optional<std::size_t> index = find_short(table, name);
      if (!index) {
        return UsageError{quoted_message("Unrecognized option: '", name, "'")};
      }
      if (table[*index].takes_value) {
        std::optional<std::string_view> attached;
        // With nothing left in the group, `attached` stays unset and `take` turns to the next
        // argument, as in "-Z unstable-options".
        if (!group.empty()) {
          attached = group;
        }
        if (auto error = take(*index, name, attached)) {
          return *error;
        }
        // The value used up the rest of the group, so those characters must not be read as
        // options.
        break;
      }
      if (auto error = take(*index, name, std::nullopt)) {
        return *error;
      }
    }
  }

  // Table order, which puts the hidden older spelling last.
  for (std::size_t i = 0; i < table.size(); ++i) {
    // Repeats are judged only after the whole scan, so "--list --list --bogus" reports the unknown
    // option.
    if (table[i].occurrence == Occurrence::Once && scanned.options[i].count > 1) {
      // The long name is preferred whichever form was typed: "-q -q" complains about 'quiet'.
      const std::string_view own_name =
          table[i].long_name.empty() ? table[i].short_name : table[i].long_name;
      return UsageError{quoted_message("Option '", own_name, "' given more than once")};
    }
  }
  return scanned;
}

// A decimal of at most `max`; the error is the reason text the usage error quotes.
std::variant<std::uint64_t, std::string> parse_unsigned(std::string_view text, std::uint64_t max) {
  const auto parsed = parse_decimal(text, max);
  if (const auto* value = std::get_if<std::uint64_t>(&parsed)) {
    return *value;
  }
  switch (std::get<DecimalError>(parsed)) {
    case DecimalError::Empty:
      return std::string("cannot parse integer from empty string");
    case DecimalError::InvalidDigit:
      // Leaves the switch for the return at the end, which also gives the function a result on its
      // last path.
      break;
    case DecimalError::TooLarge:
      return std::string("number too large to fit in target type");
  }
  return std::string("invalid digit found in string");
}

std::string unstable_flag_message(std::string_view flag) {
  return quoted_message("The \"", flag,
                        "\" flag is only accepted on the nightly compiler with -Z "
                        "unstable-options");
}

// A variable counts as "on" when set to anything but "0".
bool env_flag(const platform::EnvReader& env, std::string_view name) {
  const std::optional<std::string> value = env(name);
  // An empty value is still a set variable and therefore "on"; so is "00", since the comparison is
  // with the text "0".
  return value && *value != "0";
}

// Looks up scan results by option name, so that the checks need no table indexes. It owns the
// scanned data but only views the table, which must outlive it.
class Validator {
 public:
  Validator(std::span<const OptionSpec> table, Scanned scanned)
      : m_table(table), m_scanned(std::move(scanned)) {}

  bool has(std::string_view long_name) const { return found(long_name).count > 0; }

  // The first value, or nothing when the option was not given. The view points into this object's
  // own strings and is valid only as long as they are.
  std::optional<std::string_view> value(std::string_view long_name) const {
    const Occurrences& occurrences = found(long_name);
    if (occurrences.values.empty()) {
      return std::nullopt;
    }
    return occurrences.values.front();
  }

  const std::vector<std::string>& values(std::string_view long_name) const {
    return found(long_name).values;
  }

  // `name` must belong to the table, since the index is used without a test. The long name is
  // tried first; the short lookup serves options such as "Z" that have no long one.
  const Occurrences& found(std::string_view name) const {
    std::optional<std::size_t> index = find_long(m_table, name);
    if (!index) {
      index = find_short(m_table, name);
    }
    return m_scanned.options[*index];
  }

  std::vector<std::string>& free_arguments() { return m_scanned.free_arguments; }

 private:
  std::span<const OptionSpec> m_table;
  Scanned m_scanned;
};

// The order of the checks is the precedence of the messages, so moving one changes which error a
// line with two mistakes reports. A bad option gives a UsageError, a malformed variable a
// RunnerAbort.
ParseOutcome validate(Validator& found, const platform::EnvReader& env,
                      const TextWriter& write_err) {
  RunnerOptions options;

  bool admitted = false;
  if (const std::optional<std::string_view> gate = found.value("Z")) {
    // The environment is consulted before the value, so any -Z without the variable gives
    // the same message.
    if (!env("TEST_ALLOW_UNSTABLE")) {
      return UsageError{"the option `Z` is only accepted on the nightly compiler"};
    }
    if (*gate != "unstable-options") {
      return UsageError{"Unrecognized option to `Z`"};
    }
    admitted = true;
  }

  // Reported in the order of this list, not of the command line: "--report-time --fail-fast" names
  // fail-fast.
  for (const std::string_view flag : {"force-run-in-process", "exclude-should-panic", "fail-fast",
                                      "report-time", "ensure-time"}) {
    if (found.has(flag) && !admitted) {
      return UsageError{unstable_flag_message(flag)};
    }
  }
  options.force_run_in_process = found.has("force-run-in-process");
  options.exclude_expected_aborts = found.has("exclude-should-panic");
  options.fail_fast = found.has("fail-fast");

  // Either option turns timing on; ensure-time is passed along as the flag that tells the two
  // apart.
  if (found.has("report-time") || found.has("ensure-time")) {
    auto timing = read_timing_settings(found.has("ensure-time"), env);
    if (auto* stop = std::get_if<RunnerAbort>(&timing)) {
      return std::move(*stop);
    }
    options.timing = std::get<TimingSettings>(timing);
  }

  if (found.has("shuffle")) {
    if (!admitted) {
      return UsageError{unstable_flag_message("shuffle")};
    }
    // The option settles the matter, so TEST_SHUFFLE is not read. Without the option it is read
    // only after admission.
    options.shuffle = true;
  } else if (admitted) {
    options.shuffle = env_flag(env, "TEST_SHUFFLE");
  }

  if (const std::optional<std::string_view> seed = found.value("shuffle-seed")) {
    // Admission comes before the number is parsed, so an unadmitted "abc" gets the admission
    // message, not the one about digits.
    if (!admitted) {
      return UsageError{
          "The \"shuffle-seed\" option is only accepted on the nightly compiler with -Z "
          "unstable-options"};
    }
    auto parsed = parse_unsigned(*seed, std::numeric_limits<std::uint64_t>::max());
    if (auto* reason = std::get_if<std::string>(&parsed)) {
      return UsageError{
          quoted_message("argument for --shuffle-seed must be a number (error: ", *reason, ")")};
    }
    options.shuffle_seed = std::get<std::uint64_t>(parsed);
  } else if (admitted) {
    if (const std::optional<std::string> text = env("TEST_SHUFFLE_SEED")) {
      auto parsed = parse_unsigned(*text, std::numeric_limits<std::uint64_t>::max());
      if (std::holds_alternative<std::string>(parsed)) {
        // Same parser as for the option, but a bad variable stops the runner instead of counting
        // as a usage error.
        return RunnerAbort{
            quoted_message("TEST_SHUFFLE_SEED is `", *text, "`, should be a number.")};
      }
      options.shuffle_seed = std::get<std::uint64_t>(parsed);
    }
  }

  options.exact = found.has("exact");
  options.list = found.has("list");
  options.skip = found.values("skip");
  options.run_benchmarks = found.has("bench");
  // --bench alone turns tests off; --test brings them back beside it. Without --bench tests are
  // on, and --test changes nothing.
  options.tests_enabled = !found.has("bench") || found.has("test");
  if (const std::optional<std::string_view> logfile = found.value("logfile")) {
    options.logfile = platform::path_from_os_string(*logfile);
  }

  if (found.has("include-ignored") && found.has("ignored")) {
    return UsageError{"the options --include-ignored and --ignored are mutually exclusive"};
  }
  if (found.has("include-ignored")) {
    options.ignored_mode = IgnoredMode::Include;
  } else if (found.has("ignored")) {
    options.ignored_mode = IgnoredMode::Only;
  }

  // Moves the list out of `found`, so the free arguments must not be read from it after this.
  options.filters = std::move(found.free_arguments());

  // Either spelling decides at once; the variable is consulted only when both are absent.
  if (found.has("nocapture") || found.has("no-capture")) {
    options.no_capture = true;
  } else {
    options.no_capture = env_flag(env, "TEST_NOCAPTURE");
  }

  if (const std::optional<std::string_view> threads = found.value("test-threads")) {
    // Limited to what size_t holds, so the cast below cannot cut the number.
    auto parsed = parse_unsigned(*threads, std::numeric_limits<std::size_t>::max());
    if (auto* reason = std::get_if<std::string>(&parsed)) {
      return UsageError{quoted_message(
          "argument for --test-threads must be a number > 0 (error: ", *reason, ")")};
    }
    const std::uint64_t count = std::get<std::uint64_t>(parsed);
    if (count == 0) {
      return UsageError{"argument for --test-threads must not be 0"};
    }
    options.test_threads = static_cast<std::size_t>(count);
  }

  if (const std::optional<std::string_view> color = found.value("color")) {
    if (*color == "auto") {
      options.color = ColorMode::Auto;
    } else if (*color == "always") {
      options.color = ColorMode::Always;
    } else if (*color == "never") {
      options.color = ColorMode::Never;
    } else {
      return UsageError{
          quoted_message("argument for --color must be auto, always, or never (was ", *color, ")")};
    }
  }

  // --quiet only sets the starting format; an explicit --format replaces it, so "-q --format
  // pretty" is pretty.
  options.format = found.has("quiet") ? ReportFormat::Terse : ReportFormat::Pretty;
  if (const std::optional<std::string_view> format = found.value("format")) {
    if (*format == "pretty") {
      options.format = ReportFormat::Pretty;
    } else if (*format == "terse") {
      options.format = ReportFormat::Terse;
    } else if (*format == "json" || *format == "junit") {
      // Admission is asked for only once the name is known to be json or junit; an unknown format
      // gets the message below instead.
      if (!admitted) {
        return UsageError{quoted_message(
            "The \"", *format,
            "\" format is only accepted on the nightly compiler with -Z unstable-options")};
      }
      options.format = *format == "json" ? ReportFormat::Json : ReportFormat::Junit;
    } else {
      return UsageError{quoted_message(
          "argument for --format must be pretty, terse, json or junit (was ", *format, ")")};
    }
  }

  options.show_output = found.has("show-output");

  // Written only once every check has passed, so a usage error stays a single line.
  if (options.logfile) {
    write_err("warning: `--logfile` is deprecated");
  }
  return options;
}

}  // namespace

ParseOutcome parse_command_line(const std::vector<std::string>& args,
                                const platform::EnvReader& env, const TextWriter& write_out,
                                const TextWriter& write_err) {
  const std::span<const OptionSpec> table = runner_option_specs();
  // An empty list has no program path to drop, and subspan(1) on it would be out of range.
  const std::span<const std::string> rest =
      args.empty() ? std::span<const std::string>() : std::span(args).subspan(1);
  auto scanned = scan(table, rest);
  if (auto* error = std::get_if<UsageError>(&scanned)) {
    return std::move(*error);
  }
  Validator found(table, std::move(std::get<Scanned>(scanned)));
  // Answered before validation, so help reads no environment variable and ignores bad values.
  if (found.has("help")) {
    write_out(
        render_help(args.empty() ? std::string_view("...") : std::string_view(args[0]), table));
    return HelpShown{};
  }
  return validate(found, env, write_err);
}

}  // namespace runner
