/*
 * Turns the way a test body ended into the outcome that gets reported. A returned TestResult first
 * becomes a RunResult; classify then holds that against the test's expectation and, if it fits,
 * against the time limit. Failure texts pass messages through quoted_text, which repairs the UTF-8
 * and escapes whatever would not show. apply_late_abort can still turn a pass into a failure when
 * the thread aborted after its result was known.
 */
#include "runner/exec/classify.hpp"

#include <cstdint>
#include <string>

#include "platform/demangle.hpp"
#include "platform/utf8.hpp"

namespace runner {
namespace {

std::string did_not_abort_text(const TestDescriptor& test) {
  std::string text = "test did not panic as expected";
  if (!test.source_path.empty()) {
    text += " at ";
    text += test.source_path;
    text += ':' + std::to_string(test.start_line) + ':' + std::to_string(test.start_col);
  }
  return text;
}

// Both strings are quoted, so a line break inside a message shows as \n and cannot upset the
// layout.
std::string mismatch_text(std::string_view message, std::string_view expected) {
  return "panic did not contain expected string\n      panic message: " + quoted_text(message) +
         "\n expected substring: " + quoted_text(expected);
}

std::string non_text_text(std::string_view type_name, std::string_view expected) {
  return "expected panic with string value,\n found non-string value: `" + std::string(type_name) +
         "`\n     expected substring: " + quoted_text(expected);
}

// A test fails this check only when timing settings exist, they are enforced, a time was measured
// and that time reaches the critical limit. The tests short-circuit in that order, so neither
// optional is read while empty.
bool passes_time_check(const TestDescriptor& test,
                       std::optional<std::chrono::nanoseconds> exec_time,
                       const std::optional<TimingSettings>& timing) {
  return !(timing && timing->enforce && exec_time && reaches_critical(*timing, test, *exec_time));
}

// Decodes one code point of well-formed UTF-8 at `pos` and advances past it.
char32_t next_code_point(std::string_view text, std::size_t& pos) {
  // The unsigned cast matters: with a signed char, bytes from 0x80 up would be negative and miss
  // the comparisons below.
  const auto lead = static_cast<unsigned char>(text[pos]);
  std::size_t length = 1;
  char32_t value = lead;
  if (lead >= 0xF0) {
    length = 4;
    value = lead & 0x07U;
  } else if (lead >= 0xE0) {
    length = 3;
    value = lead & 0x0FU;
  } else if (lead >= 0xC0) {
    length = 2;
    value = lead & 0x1FU;
  }
  for (std::size_t i = 1; i < length; ++i) {
    // Each continuation byte adds six bits. For the bytes C3 A9, the lead leaves 3, which shifts
    // to 0xC0, and A9 adds 0x29, giving U+00E9.
    value = (value << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3FU);
  }
  pos += length;
  return value;
}

// Both ends belong to the range, so a single character has first equal to last.
struct Range {
  char32_t first;
  char32_t last;
};

// Characters with no glyph of their own, which would vanish or act on the text around them:
// format characters (Cf), the line and paragraph separators and private-use characters.
// Unassigned code points are not tracked; they are shown as they are.
constexpr Range invisible_ranges[] = {
    {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},    {0x06DD, 0x06DD},
    {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},    {0x180E, 0x180E},
    {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x2064},    {0x2066, 0x206F},
    {0xE000, 0xF8FF},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},    {0x110BD, 0x110BD},
    {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3},  {0x1D173, 0x1D17A},
    {0xE0001, 0xE0001}, {0xE0020, 0xE007F}, {0xF0000, 0x10FFFF},
};

bool is_printable(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
    return false;
  }
  // Noncharacters: U+FDD0..U+FDEF and the last two code points of every plane.
  if ((c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFEU) == 0xFFFEU) {
    // The mask drops the plane and the lowest bit, so U+1FFFE and U+1FFFF both come out as 0xFFFE.
    return false;
  }
  for (const Range& range : invisible_ranges) {
    if (c >= range.first && c <= range.last) {
      return false;
    }
  }
  return true;
}

void append_hex_escape(std::string& out, char32_t c) {
  constexpr char digits[] = "0123456789abcdef";
  std::string hex;
  do {
    hex.insert(hex.begin(), digits[c & 0xFU]);
    c >>= 4;
  } while (c != 0);
  out += "\\u{";
  out += hex;
  out += '}';
}

}  // namespace

std::string handled_exception_type_name() {
  std::string name = platform::handled_exception_type();
  return name.empty() ? "unknown" : name;
}

// A returned error text counts as an abort with that message. A test that expects an abort
// containing "boo" therefore passes when its body returns "boom".
RunResult run_result_from_return(const TestResult& returned) {
  if (returned) {
    return AbortedWithText{*returned};
  }
  return ReturnedSuccess{};
}

// The expectation is settled before the time, so a test that failed it keeps that failure however
// long it ran.
TestOutcome classify(const TestDescriptor& test, const RunResult& result,
                     std::optional<std::chrono::nanoseconds> exec_time,
                     const std::optional<TimingSettings>& timing) {
  const bool returned = std::holds_alternative<ReturnedSuccess>(result);
  switch (test.expectation.kind) {
    case AbortExpectation::Kind::NotExpected:
      if (!returned) {
        return TestOutcome::failed();
      }
      break;
    case AbortExpectation::Kind::Expected:
      if (returned) {
        return TestOutcome::failed_with(did_not_abort_text(test));
      }
      break;
    case AbortExpectation::Kind::ExpectedWithMessage: {
      const std::string_view expected = test.expectation.message;
      if (returned) {
        return TestOutcome::failed_with(did_not_abort_text(test));
      }
      if (const auto* value = std::get_if<AbortedWithValue>(&result)) {
        return TestOutcome::failed_with(non_text_text(value->type_name, expected));
      }
      // The other two kinds of result have returned by now, so std::get finds the text and cannot
      // throw.
      const std::string& message = std::get<AbortedWithText>(result).message;
      // The expected text may stand anywhere in the message, and case counts.
      if (message.find(expected) == std::string::npos) {
        return TestOutcome::failed_with(mismatch_text(message, expected));
      }
      break;
    }
  }
  // Only a result that met its expectation gets here.
  if (!passes_time_check(test, exec_time, timing)) {
    return TestOutcome::time_limit_exceeded();
  }
  return TestOutcome::passed();
}

// Only a pass is overturned; a failure or an exceeded time limit keeps its own reason.
TestOutcome apply_late_abort(TestOutcome outcome, bool thread_aborted) {
  if (thread_aborted && outcome.kind == OutcomeKind::Passed) {
    return TestOutcome::failed_with("panicked after reporting success");
  }
  return outcome;
}

std::string quoted_text(std::string_view text) {
  // Repair comes first because next_code_point reads as many bytes as the lead byte announces,
  // without checking the end of the text.
  const std::string valid = platform::repair_utf8(text);
  std::string out = "\"";
  std::size_t pos = 0;
  while (pos < valid.size()) {
    const std::size_t start = pos;
    const char32_t c = next_code_point(valid, pos);
    switch (c) {
      case U'"':
        out += "\\\"";
        break;
      case U'\\':
        out += "\\\\";
        break;
      case U'\n':
        out += "\\n";
        break;
      case U'\r':
        out += "\\r";
        break;
      case U'\t':
        out += "\\t";
        break;
      case U'\0':
        out += "\\0";
        break;
      default:
        if (is_printable(c)) {
          // Copies the character's bytes as they stand in the repaired text, so nothing has to be
          // encoded again.
          out.append(valid, start, pos - start);
        } else {
          append_hex_escape(out, c);
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace runner
