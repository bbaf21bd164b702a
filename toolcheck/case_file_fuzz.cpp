// Case files from the fuzzer. Whatever the bytes, the parser must return cases whose positions
// lie inside the text and follow each other, name each case once, and give the same cases for
// the text with its line ends as CR LF.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "toolcheck/case_file.hpp"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz_case_file: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::uint32_t lines = 0;
  for (std::size_t start = 0; start < text.size(); ++lines) {
    const std::size_t end = text.find('\n', start);
    start = end == std::string_view::npos ? text.size() : end + 1;
  }
  const std::vector<toolcheck::Case> cases = toolcheck::parse_case_file(text);
  std::set<std::string> names;
  std::uint32_t last = 0;
  for (const toolcheck::Case& one : cases) {
    if (one.line == 0 || one.line > lines || one.line < last) {
      fail("a case outside the text or out of order");
    }
    last = one.line;
    if (!one.error && !names.insert(one.name).second) {
      fail("two cases of one name, neither in error");
    }
    for (const toolcheck::CaseStep& step : one.steps) {
      if (step.line < last || step.end_line < step.line || step.end_line > lines) {
        fail("a step outside its case or out of order");
      }
      if (step.kind == toolcheck::CaseStep::Kind::Run && step.words.empty()) {
        fail("a command without a tool");
      }
      last = step.line;
    }
    if (one.error &&
        (one.error->line < one.line || one.error->line > lines || one.error->message.empty())) {
      fail("an error outside its case or without a message");
    }
  }
  std::string crlf;
  for (const char c : text) {
    if (c == '\n') {
      crlf += '\r';
    }
    crlf += c;
  }
  if (text.find('\r') == std::string_view::npos && toolcheck::parse_case_file(crlf) != cases) {
    fail("CR LF line ends change the cases");
  }
  return 0;
}
