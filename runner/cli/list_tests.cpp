/*
 * Produces the listing of selected tests in two forms: calls to a reporter with an optional log
 * file, or text made of CMake calls. Both walk the result of select_tests, so the same options
 * give the same entries in the same order. The first form returns at the first I/O error; the
 * second only builds a string and has no error to return.
 */
#include "runner/cli/list_tests.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/fs.hpp"
#include "runner/cli/select_tests.hpp"
#include "runner/report/repository_path.hpp"

namespace runner {

std::error_code list_tests(TestCatalogue catalogue, const RunnerOptions& options,
                           Reporter& reporter) {
  // Created before the first reporter call, so a log that cannot be opened ends the listing before
  // anything is printed.
  std::optional<platform::OutputFile> log;
  if (options.logfile) {
    auto created = platform::OutputFile::create(*options.logfile);
    if (const auto* error = std::get_if<std::error_code>(&created)) {
      return *error;
    }
    log.emplace(std::move(std::get<platform::OutputFile>(created)));
  }

  if (std::error_code error = reporter.listing_started()) {
    return error;
  }
  ListingCounts counts;
  for (const SelectedTest& selected : select_tests(catalogue, options)) {
    const std::string_view kind = selected.benchmark ? "benchmark" : "test";
    if (selected.benchmark) {
      ++counts.benchmarks;
    } else {
      ++counts.tests;
    }
    // Counted on top of the kind: an ignored test adds one to `tests` and one to `ignored`.
    if (selected.descriptor.ignore) {
      ++counts.ignored;
    }
    if (std::error_code error = reporter.test_listed(selected.descriptor, kind)) {
      return error;
    }
    if (log) {
      std::string line(kind);
      line += ' ';
      line += selected.descriptor.name;
      line += '\n';
      // Written through per line, so a failed write ends the listing where it happened.
      if (std::error_code error = log->write(line)) {
        return error;
      }
    }
  }
  return reporter.listing_finished(counts);
}

std::string cmake_bracket(std::string_view text) {
  // A text ending in "]" would close the bracket early: look at it with one "]" after it.
  std::string closed(text);
  closed += ']';
  std::string level;
  // Each round rules out one more closing sequence. For a]=]b]] the text examined is a]=]b]]],
  // which holds "]]" and then "]=]" but not "]==]", so the level ends as "==".
  while (closed.find("]" + level + "]") != std::string::npos) {
    level += '=';
  }
  std::string quoted = "[" + level + "[";
  quoted.append(text).append("]").append(level).append("]");
  return quoted;
}

namespace {

std::string_view kind_word(TestKind kind) {
  switch (kind) {
    case TestKind::Unit:
      return "unit";
    case TestKind::Integration:
      return "integration";
    case TestKind::Documentation:
      return "doc";
    case TestKind::Unspecified:
      break;
  }
  // Outside the switch, so that a value matching none of the cases still returns a word.
  return "unspecified";
}

}  // namespace

std::string cmake_listing(TestCatalogue catalogue, const RunnerOptions& options) {
  std::string listing;
  for (const SelectedTest& selected : select_tests(catalogue, options)) {
    const TestDescriptor& test = selected.descriptor;
    // The reader takes these words by position, so their order and number are fixed; the tags come
    // last because their count varies. Name and path are bracketed since they may hold characters
    // CMake acts on.
    listing.append("_runner_listed(")
        .append(cmake_bracket(test.name))
        .append(selected.benchmark ? " benchmark " : " test ")
        .append(kind_word(test.kind))
        .append(" ")
        .append(cmake_bracket(repository_path(test.source_path)))
        .append(" ")
        .append(std::to_string(test.start_line))
        .append(test.ignore ? " 1" : " 0")
        .append(test.serial ? " 1" : " 0");
    // Tags hold no character CMake treats specially.
    for (const std::string_view tag : test.tags.items) {
      listing.append(" ").append(tag);
    }
    listing.append(")\n");
  }
  return listing;
}

}  // namespace runner
