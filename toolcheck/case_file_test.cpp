/*
 * Feeds short case files to parse_case_file and checks what comes back as plain text. described()
 * flattens the parsed cases into one string, by way of the two shown() overloads, so that a table
 * row can state line numbers, words, blocks, status and error in one literal. The error table puts
 * a good case after the broken one to see that parsing goes on, and the last test calls
 * content_line_bytes directly.
 */
#include "toolcheck/case_file.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace toolcheck {
namespace {

// Writes a variable as ${name} however the case file spelled it, so $X comes out as ${X} while an
// escaped \$X comes out as $X, and the expected strings can tell the two apart.
std::string shown(const Word& word) {
  std::string out;
  for (const WordPiece& piece : word) {
    out += piece.variable ? "${" + piece.text + "}" : piece.text;
  }
  return out;
}

// An empty block adds nothing, while an empty line still shows its marker and number, as " o7:".
std::string shown(const std::vector<BlockLine>& lines, std::string_view marker) {
  std::string out;
  for (const BlockLine& line : lines) {
    out.append(" ").append(marker).append(std::to_string(line.line)).append(":").append(line.text);
  }
  return out;
}

// The cases as one line each: "name@line" then each step's kind letter, line and words in
// brackets, input, blocks and status; then the error.
std::string described(std::string_view text) {
  std::string out;
  for (const Case& one : parse_case_file(text)) {
    out.append(one.name).append("@").append(std::to_string(one.line));
    for (const CaseStep& step : one.steps) {
      // The kind is printed as its enumerator's number, 0 for a "$" command and 1 for %file, so
      // reordering CaseStep::Kind breaks the expected strings below.
      out.append(" ").append(std::to_string(static_cast<int>(step.kind)));
      out.append("@").append(std::to_string(step.line)).append("-");
      out.append(std::to_string(step.end_line));
      for (const Word& word : step.words) {
        out.append("[").append(shown(word)).append("]");
      }
      if (step.input) {
        out.append(" <").append(*step.input);
      }
      if (step.here_string) {
        out.append(" <<<").append(shown(*step.here_string));
      }
      out += shown(step.out, "o");
      out += shown(step.err, "e");
      out += shown(step.content, "c");
      if (step.status.line != 0) {
        out.append(" status").append(std::to_string(static_cast<int>(step.status.kind)));
        out.append(":").append(std::to_string(step.status.code));
      }
    }
    if (one.error) {
      out.append(" error@").append(std::to_string(one.error->line)).append(": ");
      out.append(one.error->message);
    }
    out += '\n';
  }
  return out;
}

// The expected strings cover the line range too: the command carried on over two ">" lines must
// read 1-3. A command that cannot be split leaves no step in its case, just the error.
TEST(CaseFile, SplitsWordsLikeAShellWithoutOne) {
  struct Row {
    const char* name;
    std::string_view command;
    std::string_view expected;
  };
  const Row rows[] = {
      {"blanks", "  $ t  a\tb ", "@1 0@1-1[t][a][b]\n"},
      {"single quotes keep everything", "  $ t 'a b $X \\'", "@1 0@1-1[t][a b $X \\]\n"},
      {"double quotes expand and unescape", "  $ t \"a $X \\\"\\$ \\n\"",
       "@1 0@1-1[t][a ${X} \"$ \\n]\n"},
      {"empty quoted words stay", "  $ t '' \"\"", "@1 0@1-1[t][][]\n"},
      {"backslash outside quotes", "  $ t a\\ b \\$X", "@1 0@1-1[t][a b][$X]\n"},
      {"braced variables and a plain dollar", "  $ t ${HOME}x $ a$",
       "@1 0@1-1[t][${HOME}x][$][a$]\n"},
      {"joined pieces", "  $ t pre$X'post'", "@1 0@1-1[t][pre${X}post]\n"},
      {"continued with > lines", "  $ t 'a\n  > b' \\\n  > c", "@1 0@1-3[t][a\nb][c]\n"},
      {"a pipe needs a shell", "  $ t | u",
       "@1 error@1: \"|\" needs a shell, and there is none: quote it to pass it on\n"},
      {"a redirection needs a shell", "  $ t >out",
       "@1 error@1: \">\" needs a shell, and there "
       "is none: quote it to pass it on\n"},
      {"unclosed quote across lines", "  $ t 'a\n  > b", "@1 error@1: unclosed single quote\n"},
      {"unclosed double quote", "  $ t \"a", "@1 error@1: unclosed double quote\n"},
      {"unclosed brace", "  $ t ${A", "@1 error@1: unclosed ${ in a word\n"},
      {"no tool", "  $", "@1 error@1: \"$\" with no tool after it\n"},
      {"a here-string is the input", "  $ t a <<< 'x $X'\"$Y\"", "@1 0@1-1[t][a] <<<x $X${Y}\n"},
      {"a here-string is the last word", "  $ t <<< a b",
       "@1 error@1: <<< takes one word, the last of the command\n"},
      {"a here-string needs a tool", "  $ <<< a",
       "@1 error@1: <<< takes one word, the last of the command\n"},
      {"quoted it is a word", "  $ t '<<<' a", "@1 0@1-1[t][<<<][a]\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(described(row.command), row.expected);
  }
}

TEST(CaseFile, ReadsCasesStepsAndTheirBlocks) {
  const std::string_view text =
      "Prose before the first case.\r\n"
      "= first case  \n"
      "  $ tool a\n"
      "  < in\n"
      "  < raw\\x41 (esc) (no-eol)\n"
      "  out (re)\n"
      "  \n"
      "  ! err\n"
      "  !\n"
      "  [3]\n"
      "prose\n"
      "  %file 'sub/x y'\n"
      "  > one\n"
      "  >\n"
      "  %env A=$SCRATCH/b\n"
      "  $ tool\n"
      "  [failed]\n"
      "= second\n"
      "  %skip-on windows\n"
      "  $ t\n"
      "  [signal]\n"
      "  $ t\n"
      "  [time-limit]\n"
      "  $ t\n"
      "  [12x]\n"
      "  %expect-tree .\n"
      "  > ...\n";
  EXPECT_EQ(described(text),
            "first case@2 0@3-10[tool][a] <in\nrawA o6:out (re) o7: e8:err e9: status0:3 "
            "1@12-14[sub/x y] c13:one c14: 6@15-15[A=${SCRATCH}/b] 0@16-17[tool] status1:0\n"
            "second@18 10@19-19[windows] 0@20-21[t] status2:0 0@22-23[t] status3:0 "
            "0@24-25[t] o25:[12x] 5@26-27[.] c27:...\n");
}

TEST(CaseFile, AFileWithoutHeadersIsOneCase) {
  EXPECT_EQ(described("Just a transcript.\n  $ t\n  x\n"), "@1 0@2-3[t] o3:x\n");
  EXPECT_EQ(described("Nothing to run.\n"), "");
}

// Each error fails its own case, at its line; the other cases of the file stay whole.
TEST(CaseFile, AnErrorStaysInItsCase) {
  struct Row {
    const char* name;
    std::string_view body;
    std::string_view error;
  };
  const Row rows[] = {
      {"unknown directive", "  %frobnicate x", "error@3: unknown directive \"%frobnicate\""},
      {"directive's words", "  %file a b", "error@3: %file takes 1 word, not 2"},
      {"env without a value", "  %env A", "error@3: %env takes NAME=value"},
      {"skip-on an unknown system", "  %skip-on beos", "error@3: %skip-on takes windows or posix"},
      {"time limit unit", "  %time-limit 5m",
       "error@3: %time-limit takes a whole number of s or ms, as 10s or 500ms"},
      {"output before any command", "  %env A=1\n  out",
       "error@4: an expected line with no \"$\" command before it"},
      {"content without a file", "  x\n  > y",
       "error@4: a \">\" line belongs right after a %file, %expect-file or %expect-tree"},
      {"output after the status", "  [1]\n  x", "error@4: an expected line after the exit status"},
      {"input after output", "  x\n  < y",
       "error@4: input (\"<\") comes right after its command, before what it writes"},
      {"two statuses", "  [1]\n  [2]", "error@4: a second exit status for one command"},
      {"output after prose", "prose\n  x",
       "error@4: an expected line with no \"$\" command before it"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<Case> cases =
        parse_case_file("= broken\n  $ t\n" + std::string(row.body) + "\n= after\n  $ u\n");
    // The two ASSERTs stop the test on failure, because the lines after them index the vector and
    // read through the optional.
    ASSERT_EQ(cases.size(), 2u);
    ASSERT_TRUE(cases[0].error);
    EXPECT_EQ("error@" + std::to_string(cases[0].error->line) + ": " + cases[0].error->message,
              row.error);
    EXPECT_FALSE(cases[1].error);
    EXPECT_EQ(cases[1].steps.size(), 1u);
  }
}

// The later of two equal names takes the error and the first stays good. Commands before a header
// form a nameless case that fails, and the case after it is still parsed.
TEST(CaseFile, NamesEachCaseOnce) {
  EXPECT_EQ(described("= a\n= a\n=\n  $ t\n"),
            "a@1\na@2 error@2: a second case named \"a\" (the first is at line 1)\n"
            "@3 error@3: a case header names no case: write \"= name\"\n");
  EXPECT_EQ(described("  $ t\n= a\n"),
            "@1 0@1-1[t] error@1: commands before the first \"= name\" header\na@2\n");
}

TEST(CaseFile, ContentLinesStandForTheirBytes) {
  struct Row {
    std::string_view text;
    std::string_view bytes;
  };
  // The explicit length 8 keeps the bytes after the leading NUL, where a plain literal would end.
  // An unknown escape such as \q and a \x with a single digit stay as written.
  const Row rows[] = {
      {"plain", "plain\n"},
      {"no end (no-eol)", "no end"},
      {"\\x00\\t\\\\\\r\\n\\q (esc)", std::string_view("\0\t\\\r\n\\q\n", 8)},
      {"\\x4 (esc) (no-eol)", "\\x4"},
      {"not escaped \\x41", "not escaped \\x41\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(content_line_bytes(row.text), row.bytes);
  }
}

}  // namespace
}  // namespace toolcheck
