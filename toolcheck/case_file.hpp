#pragma once

// Case files: tool tests written as transcripts (docs/case_files.md is the reference).
//
//   = adds two numbers
//   Any unindented line is prose.
//     $ calc --add 1 '2 3'
//     < more input
//     6
//     $ calc --sum <<< '1 2 3'
//     6
//     ! calc: note (re)
//     [0]
//
// parse_case_file turns a file's text into its cases; it reads nothing else and never throws,
// so every byte sequence gives cases (some of them holding an error). Running them is
// case_run.hpp's.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace toolcheck {

// A part of a word as written: literal bytes, or the name of a variable to put in its place.
struct WordPiece {
  std::string text;
  bool variable = false;

  friend bool operator==(const WordPiece&, const WordPiece&) = default;
};

// One word of a command or a directive, split as a POSIX shell splits words (blanks, single and
// double quotes, backslashes) with no shell behind it: `$NAME` and `${NAME}` outside single
// quotes are the only expansion.
using Word = std::vector<WordPiece>;

// A line of an expected block, a file's content or an input, as written (after its marker).
struct BlockLine {
  std::string text;
  std::uint32_t line = 0;

  friend bool operator==(const BlockLine&, const BlockLine&) = default;
};

// The exit status a step expects: a number (0 when the step says none), any failure, a signal,
// or the end at its time limit.
struct StatusExpectation {
  enum class Kind { Code, Failed, Signal, TimeLimit };
  Kind kind = Kind::Code;
  std::uint32_t code = 0;
  // The line of "[...]"; 0 when the step has none.
  std::uint32_t line = 0;

  friend bool operator==(const StatusExpectation&, const StatusExpectation&) = default;
};

// One step of a case, run in the order written.
struct CaseStep {
  enum class Kind {
    Run,           // $ tool words...        (with < input, stdout lines, ! stderr lines, [status])
    WriteFile,     // %file path             (with > content lines)
    MakeDir,       // %dir path
    ExpectFile,    // %expect-file path      (with > expected lines)
    ExpectNoFile,  // %expect-no-file path
    ExpectTree,    // %expect-tree dir       (with > expected entries)
    SetEnv,        // %env NAME=value
    UnsetEnv,      // %unset NAME
    ChangeDir,     // %cd dir
    TimeLimit,     // %time-limit 10s
    SkipOn,        // %skip-on windows|posix
    SkipUnlessTool,  // %skip-unless-tool name
  };
  Kind kind = Kind::Run;
  std::uint32_t line = 0;
  // Run: the tool and its arguments. Otherwise the directive's arguments.
  std::vector<Word> words;
  // Run: its standard input (each "<" line and its line feed), when it has any.
  std::optional<std::string> input;
  // Run: the word after "<<<" at the end of the command, which is its input with a line feed.
  std::optional<Word> here_string;
  // Run: the expected standard output and standard error lines, as written.
  std::vector<BlockLine> out;
  std::vector<BlockLine> err;
  StatusExpectation status;
  // WriteFile, ExpectFile, ExpectTree: the ">" lines, as written.
  std::vector<BlockLine> content;
  // The last line that belongs to the step.
  std::uint32_t end_line = 0;

  friend bool operator==(const CaseStep&, const CaseStep&) = default;
};

// What is wrong with a case's text: the case fails with it, at that line, when it runs.
struct CaseError {
  std::uint32_t line = 0;
  std::string message;

  friend bool operator==(const CaseError&, const CaseError&) = default;
};

struct Case {
  // Empty for a file without "= name" headers, which is one case.
  std::string name;
  // The header's line; 1 for a file without headers.
  std::uint32_t line = 0;
  std::vector<CaseStep> steps;
  // The first error in the case's text; its steps stop before it.
  std::optional<CaseError> error;

  friend bool operator==(const Case&, const Case&) = default;
};

// The cases of a file's text, in file order. Lines end at LF (a CR before it is dropped).
std::vector<Case> parse_case_file(std::string_view text);

// Whether an expected-output line reads as an exit status: "[3]", "[failed]", "[signal]",
// "[time-limit]".
bool is_status_line(std::string_view text);

// The bytes a content or input line stands for: its text and a line feed; " (esc)" at its end
// decodes \\, \t, \r, \n and \xHH in the rest; " (no-eol)" drops the line feed.
std::string content_line_bytes(std::string_view text);

// The words' text with every variable put in place by `lookup`; the first variable it does not
// know makes the result that variable's name, in `unknown`.
struct ExpandedWords {
  std::vector<std::string> words;
  std::optional<std::string> unknown;
};
template <typename Lookup>
ExpandedWords expand_words(const std::vector<Word>& words, const Lookup& lookup) {
  ExpandedWords out;
  for (const Word& word : words) {
    std::string text;
    for (const WordPiece& piece : word) {
      if (!piece.variable) {
        text += piece.text;
      } else if (std::optional<std::string> value = lookup(piece.text)) {
        text += *value;
      } else {
        out.unknown = piece.text;
        return out;
      }
    }
    out.words.push_back(std::move(text));
  }
  return out;
}

}  // namespace toolcheck
