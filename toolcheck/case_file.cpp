/*
 * Turns transcript text into cases in one pass over its lines: Parser::take() tells headers, prose
 * and indented lines apart, and indented() files each indented line under the step that is open. A
 * command is split only when a line arrives that cannot continue it, so m_block and m_command
 * carry it from line to line until then. Faults in a line or its words travel as LineError and
 * become the case's error; the parser then passes over the rest of that case and goes on at the
 * next header.
 */
#include "toolcheck/case_file.hpp"

#include <array>
#include <utility>

namespace toolcheck {
namespace {

// Thrown inside the parser only, caught by parse_case_file for the case it belongs to.
struct LineError {
  // Carries no line number: take() adds the line being read, and finish_command() the line of the
  // command's "$".
  std::string message;
};

bool is_name_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool is_name_char(char c) { return is_name_start(c) || (c >= '0' && c <= '9'); }

// Reads a variable reference after its '$' at `i`; returns false when the '$' is a plain one.
bool read_variable(std::string_view text, std::size_t& i, Word& word) {
  // `i` moves only when a variable was read. On false it still stands on the '$', which
  // split_words then adds as a literal: "$5" stays "$5".
  std::size_t at = i + 1;
  if (at < text.size() && text[at] == '{') {
    const std::size_t close = text.find('}', at);
    if (close == std::string_view::npos) {
      throw LineError{"unclosed ${ in a word"};
    }
    const std::string_view name = text.substr(at + 1, close - at - 1);
    // Inside braces a bad name is an error and not plain text: "${1}" throws where "$1" is
    // literal.
    if (name.empty() || !is_name_start(name[0])) {
      throw LineError{"\"${" + std::string(name) + "}\" names no variable"};
    }
    for (const char c : name) {
      if (!is_name_char(c)) {
        throw LineError{"\"${" + std::string(name) + "}\" names no variable"};
      }
    }
    word.push_back({std::string(name), true});
    i = close + 1;
    return true;
  }
  if (at >= text.size() || !is_name_start(text[at])) {
    return false;
  }
  std::size_t end = at;
  while (end < text.size() && is_name_char(text[end])) {
    ++end;
  }
  word.push_back({std::string(text.substr(at, end - at)), true});
  i = end;
  return true;
}

// Keeps neighbouring literals in one piece, whatever their quoting: a'b'c is the single piece
// "abc". plain_word() depends on this.
void append_literal(Word& word, char c) {
  if (word.empty() || word.back().variable) {
    word.push_back({std::string(1, c), false});
  } else {
    word.back().text += c;
  }
}

// Shell-like splitting with no shell: what a shell would treat as an operator is refused, so a
// transcript never means something else than it says.
// "<<< word" at the end makes `word` the input (with a line feed after it), as a here-string
// does; `here` then holds it.
std::vector<Word> split_words(std::string_view text, std::optional<Word>* here = nullptr) {
  std::vector<Word> words;
  // Index in `words` of the word after "<<<"; unset while none was seen.
  std::optional<std::size_t> here_at;
  Word word;
  bool in_word = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\n') {
      if (in_word) {
        words.push_back(std::move(word));
        word.clear();
        in_word = false;
      }
      ++i;
      continue;
    }
    // Taken once, at the start of a word, and only for a caller that passes `here`. Otherwise the
    // '<' reaches the operator check below and throws, as in "a<<<b" or in a directive.
    if (!in_word && text.substr(i).starts_with("<<<") && here != nullptr && !here_at) {
      here_at = words.size();
      i += 3;
      continue;
    }
    in_word = true;
    if (c == '\'') {
      const std::size_t close = text.find('\'', i + 1);
      if (close == std::string_view::npos) {
        throw LineError{"unclosed single quote"};
      }
      // '' is an empty word when it is all of it.
      if (word.empty()) {
        word.push_back({"", false});
      }
      for (std::size_t k = i + 1; k < close; ++k) {
        append_literal(word, text[k]);
      }
      i = close + 1;
    } else if (c == '"') {
      if (word.empty()) {
        word.push_back({"", false});
      }
      ++i;
      bool closed = false;
      while (i < text.size()) {
        const char d = text[i];
        if (d == '"') {
          closed = true;
          ++i;
          break;
        }
        // Within double quotes a backslash escapes only these characters; before any other it
        // stays, so a backslash and an n remain two characters. Before a line feed both are
        // dropped, which joins the two lines.
        if (d == '\\' && i + 1 < text.size() &&
            std::string_view("\"\\$`\n").find(text[i + 1]) != std::string_view::npos) {
          if (text[i + 1] != '\n') {
            append_literal(word, text[i + 1]);
          }
          // The empty body is enough, since read_variable has already moved `i` past the
          // reference.
          i += 2;
        } else if (d == '$' && read_variable(text, i, word)) {
        } else if (d == '`') {
          throw LineError{"` runs a command in a shell; this is no shell"};
        } else {
          append_literal(word, d);
          ++i;
        }
      }
      if (!closed) {
        throw LineError{"unclosed double quote"};
      }
    } else if (c == '\\') {
      if (i + 1 >= text.size()) {
        throw LineError{"a backslash at the end of the command"};
      }
      if (text[i + 1] != '\n') {
        append_literal(word, text[i + 1]);
      }
      i += 2;
    } else if (c == '$' && read_variable(text, i, word)) {
    } else if (std::string_view("|&;<>()`").find(c) != std::string_view::npos) {
      throw LineError{std::string("\"") + c +
                      "\" needs a shell, and there is none: quote it to pass it on"};
    } else {
      append_literal(word, c);
      ++i;
    }
  }
  if (in_word) {
    words.push_back(std::move(word));
  }
  if (here_at) {
    // For "calc --sum <<< '1 2 3'" here_at is 2 and words holds 3, so 2 + 1 == 3 passes and the
    // last word becomes the input. An index of 0 would mean that no tool comes before "<<<".
    if (*here_at + 1 != words.size() || *here_at == 0) {
      throw LineError{"<<< takes one word, the last of the command"};
    }
    *here = std::move(words.back());
    words.pop_back();
  }
  return words;
}

// The status line "[...]", when `text` is one.
std::optional<StatusExpectation> status_line(std::string_view text) {
  // Three characters at least, so "[]" is no status; without this its empty inside would read as
  // code 0.
  if (text.size() < 3 || text.front() != '[' || text.back() != ']') {
    return std::nullopt;
  }
  const std::string_view inside = text.substr(1, text.size() - 2);
  StatusExpectation status;
  if (inside == "failed") {
    status.kind = StatusExpectation::Kind::Failed;
  } else if (inside == "signal") {
    status.kind = StatusExpectation::Kind::Signal;
  } else if (inside == "time-limit") {
    status.kind = StatusExpectation::Kind::TimeLimit;
  } else {
    // Nine digits keep the sum below within 32 bits. Longer numbers, like "[12a]", are no status,
    // and the parser then files them as expected output.
    if (inside.size() > 9) {
      return std::nullopt;
    }
    std::uint32_t code = 0;
    for (const char c : inside) {
      if (c < '0' || c > '9') {
        return std::nullopt;
      }
      code = code * 10 + static_cast<std::uint32_t>(c - '0');
    }
    status.code = code;
  }
  return status;
}

// A row of the table that directive() searches; `name` is without the '%'.
struct Directive {
  std::string_view name;
  CaseStep::Kind kind;
  std::size_t words;  // how many words it takes
  bool block;         // followed by ">" lines
};

// Each row takes one word, and check_directive() relies on that when it reads words[0] without
// looking at the size.
constexpr std::array<Directive, 11> directives = {{
    {"file", CaseStep::Kind::WriteFile, 1, true},
    {"dir", CaseStep::Kind::MakeDir, 1, false},
    {"expect-file", CaseStep::Kind::ExpectFile, 1, true},
    {"expect-no-file", CaseStep::Kind::ExpectNoFile, 1, false},
    {"expect-tree", CaseStep::Kind::ExpectTree, 1, true},
    {"env", CaseStep::Kind::SetEnv, 1, false},
    {"unset", CaseStep::Kind::UnsetEnv, 1, false},
    {"cd", CaseStep::Kind::ChangeDir, 1, false},
    {"time-limit", CaseStep::Kind::TimeLimit, 1, false},
    {"skip-on", CaseStep::Kind::SkipOn, 1, false},
    {"skip-unless-tool", CaseStep::Kind::SkipUnlessTool, 1, false},
}};

bool plain_word(const Word& word) { return word.size() == 1 && !word[0].variable; }

void check_directive(const CaseStep& step) {
  // Empty for a word with a variable in it, which then fails the checks below: it matches neither
  // platform name and has no digits.
  const auto first_text = [&]() -> std::string {
    return plain_word(step.words[0]) ? step.words[0][0].text : std::string();
  };
  switch (step.kind) {
    case CaseStep::Kind::SetEnv: {
      const Word& word = step.words[0];
      // The '=' must be in the leading literal, so that the name is fixed text: "A=$X" has it at 1
      // and passes, while "$X=1" and "=1" throw.
      const std::size_t eq =
          word.empty() || word[0].variable ? std::string::npos : word[0].text.find('=');
      if (eq == std::string::npos || eq == 0) {
        throw LineError{"%env takes NAME=value"};
      }
      break;
    }
    case CaseStep::Kind::UnsetEnv:
    case CaseStep::Kind::SkipUnlessTool:
      if (!plain_word(step.words[0])) {
        throw LineError{"a name here is a plain word"};
      }
      break;
    case CaseStep::Kind::SkipOn:
      if (first_text() != "windows" && first_text() != "posix") {
        throw LineError{"%skip-on takes windows or posix"};
      }
      break;
    case CaseStep::Kind::TimeLimit: {
      const std::string text = first_text();
      std::size_t digits = 0;
      while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        ++digits;
      }
      const std::string_view unit = std::string_view(text).substr(digits);
      // The unit has to be everything after the digits, so "10" and "1.5s" are refused; the
      // largest count is 999999.
      if (digits == 0 || digits > 6 || (unit != "s" && unit != "ms")) {
        throw LineError{"%time-limit takes a whole number of s or ms, as 10s or 500ms"};
      }
      break;
    }
    default:
      break;
  }
}

// Holds the state of one pass. parse() moves the cases out at the end and m_headless is not reset,
// so each text needs its own Parser.
class Parser {
 public:
  std::vector<Case> parse(std::string_view text) {
    std::uint32_t number = 0;
    std::size_t start = 0;
    // A final line feed leaves start at text.size() and adds no empty line; a last line without
    // one is still read.
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string_view::npos) {
        end = text.size();
      }
      std::string_view line = text.substr(start, end - start);
      if (line.ends_with('\r')) {
        line.remove_suffix(1);
      }
      ++number;
      take(line, number);
      start = end + 1;
    }
    // A command at the end of the text is still unsplit here; without this call its words would
    // stay empty and its faults unreported.
    finish_case();
    return std::move(m_cases);
  }

 private:
  // What the next indented line can attach to: a "$" command that ">" lines may extend, the same
  // step once split and open to input and expected lines, or a directive taking ">" lines. Other
  // than for None, it is the last step of the current case.
  enum class Block { None, Command, Run, Content };

  void take(std::string_view line, std::uint32_t number) {
    if (line.starts_with("= ") || line == "=") {
      finish_case();
      start_case(line.substr(1), number);
      return;
    }
    // An empty line has no indent either, so it ends a block as prose does.
    if (!line.starts_with("  ")) {
      // Prose closes whatever block was open.
      close_block();
      return;
    }
    if (!m_current) {
      // A file without headers is one case, named after the file alone.
      m_cases.emplace_back();
      m_current = &m_cases.back();
      m_current->line = 1;
      m_headless = true;
    }
    // Keeps the first error, and no step is added after it.
    if (m_current->error) {
      return;
    }
    try {
      indented(line.substr(2), number);
    } catch (LineError& error) {
      m_current->error = CaseError{number, std::move(error.message)};
      m_block = Block::None;
    }
  }

  void start_case(std::string_view header, std::uint32_t number) {
    // Growing the vector may move the cases, so m_current is taken from it again afterwards.
    m_cases.emplace_back();
    m_current = &m_cases.back();
    m_current->line = number;
    m_block = Block::None;
    std::size_t first = header.find_first_not_of(' ');
    std::size_t last = header.find_last_not_of(' ');
    if (first == std::string_view::npos) {
      m_current->error = CaseError{number, "a case header names no case: write \"= name\""};
      return;
    }
    m_current->name = std::string(header.substr(first, last - first + 1));
    // The nameless leading case was fine until a header turned up. An error it already has is
    // kept.
    if (m_headless && m_cases.size() > 1 && m_cases.front().name.empty()) {
      Case& leading = m_cases.front();
      if (!leading.error) {
        leading.error = CaseError{leading.line, "commands before the first \"= name\" header"};
      }
    }
    for (std::size_t k = 0; k + 1 < m_cases.size(); ++k) {
      if (m_cases[k].name == m_current->name) {
        m_current->error = CaseError{number, "a second case named \"" + m_current->name +
                                                 "\" (the first is at line " +
                                                 std::to_string(m_cases[k].line) + ")"};
        return;
      }
    }
  }

  void finish_case() {
    if (!m_current) {
      return;
    }
    close_block();
    m_current = nullptr;
  }

  CaseStep& step() { return m_current->steps.back(); }

  void close_block() {
    if (m_block == Block::Command) {
      finish_command();
    }
    m_block = Block::None;
  }

  // Leaves the block at Run, or records the fault and removes the unfinished step. LineError is
  // caught here because close_block() also gets here from headers, prose and the end of the text,
  // outside the try in take().
  void finish_command() {
    CaseStep& run = step();
    try {
      run.words = split_words(m_command, &run.here_string);
    } catch (LineError& error) {
      // `run` refers into the steps, so its line is read before pop_back destroys it.
      m_current->error = CaseError{run.line, std::move(error.message)};
      m_current->steps.pop_back();
      m_block = Block::None;
      return;
    }
    if (run.words.empty()) {
      m_current->error = CaseError{run.line, "\"$\" with no tool after it"};
      m_current->steps.pop_back();
      m_block = Block::None;
      return;
    }
    m_block = Block::Run;
  }

  void indented(std::string_view rest, std::uint32_t number) {
    if (rest.starts_with("$ ") || rest == "$") {
      close_block();
      // Closing the block may have given the case an error from the previous command; its steps
      // must stop there.
      if (m_current->error) {
        return;
      }
      CaseStep run;
      run.kind = CaseStep::Kind::Run;
      run.line = number;
      run.end_line = number;
      m_current->steps.push_back(std::move(run));
      // Only stored for now, as a quote opened here may close on a later ">" line.
      m_command = std::string(rest.substr(1));
      m_block = Block::Command;
      return;
    }
    if (rest.starts_with("> ") || rest == ">") {
      const std::string_view text = rest.substr(rest.size() > 1 ? 2 : 1);
      if (m_block == Block::Command) {
        // The line feed separates words outside quotes and is part of the word inside them: "calc"
        // and "> -x" give two words.
        m_command.append("\n").append(text);
        step().end_line = number;
        return;
      }
      if (m_block != Block::Content) {
        throw LineError{"a \">\" line belongs right after a %file, %expect-file or %expect-tree"};
      }
      step().content.push_back({std::string(text), number});
      step().end_line = number;
      return;
    }
    if (rest.starts_with('%')) {
      close_block();
      if (m_current->error) {
        return;
      }
      directive(rest.substr(1), number);
      return;
    }
    if (m_block == Block::Command) {
      // The command has to be split before this line is judged, since the "<" check below looks at
      // here_string.
      finish_command();
      if (m_current->error) {
        return;
      }
    }
    if (m_block != Block::Run) {
      throw LineError{"an expected line with no \"$\" command before it"};
    }
    CaseStep& run = step();
    if (rest.starts_with("< ") || rest == "<") {
      // Lines count from 1, so a nonzero status.line means a status was given, even "[0]".
      if (!run.out.empty() || !run.err.empty() || run.status.line != 0) {
        throw LineError{"input (\"<\") comes right after its command, before what it writes"};
      }
      if (run.here_string) {
        throw LineError{"input lines (\"<\") after a command that has its input after <<<"};
      }
      // Lines add up: "< a" and "< b" make "a\nb\n".
      run.input = run.input.value_or("") + content_line_bytes(rest.substr(rest.size() > 1 ? 2 : 1));
    } else if (rest.starts_with("! ") || rest == "!") {
      if (run.status.line != 0) {
        throw LineError{"an expected line after the exit status"};
      }
      // "!" lines may stand between output lines; each stream keeps its own order, not the order
      // across the two.
      run.err.push_back({std::string(rest.substr(rest.size() > 1 ? 2 : 1)), number});
    } else if (std::optional<StatusExpectation> status = status_line(rest)) {
      if (run.status.line != 0) {
        throw LineError{"a second exit status for one command"};
      }
      run.status = *status;
      // Set after the assignment above, which resets it to 0.
      run.status.line = number;
    } else {
      if (run.status.line != 0) {
        throw LineError{"an expected line after the exit status"};
      }
      run.out.push_back({std::string(rest), number});
    }
    run.end_line = number;
  }

  void directive(std::string_view text, std::uint32_t number) {
    const std::size_t name_end = text.find_first_of(" \t");
    const std::string_view name = text.substr(0, name_end);
    const Directive* found = nullptr;
    for (const Directive& known : directives) {
      if (known.name == name) {
        found = &known;
      }
    }
    if (found == nullptr) {
      throw LineError{"unknown directive \"%" + std::string(name) + "\""};
    }
    CaseStep step;
    step.kind = found->kind;
    step.line = number;
    step.end_line = number;
    // A bare directive name gives no words, so the count below reports "takes 1 word, not 0".
    step.words = split_words(name_end == std::string_view::npos ? std::string_view()
                                                                : text.substr(name_end));
    if (step.words.size() != found->words) {
      throw LineError{"%" + std::string(name) + " takes " + std::to_string(found->words) +
                      " word, not " + std::to_string(step.words.size())};
    }
    check_directive(step);
    // Added after the checks, so a directive that throws leaves no step behind.
    m_current->steps.push_back(std::move(step));
    m_block = found->block ? Block::Content : Block::None;
  }

  std::vector<Case> m_cases;
  // Points into m_cases; null before the first case and after finish_case().
  Case* m_current = nullptr;
  // Set when an indented line comes before any header.
  bool m_headless = false;
  Block m_block = Block::None;
  std::string m_command;
};

int hex_digit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

}  // namespace

std::vector<Case> parse_case_file(std::string_view text) { return Parser().parse(text); }

bool is_status_line(std::string_view text) { return status_line(text).has_value(); }

std::string content_line_bytes(std::string_view text) {
  bool eol = true;
  // This suffix is looked for first, so with both the order is " (esc) (no-eol)"; the other way
  // round, " (no-eol)" stays in the text.
  if (text.ends_with(" (no-eol)")) {
    text.remove_suffix(9);
    eol = false;
  }
  std::string out;
  if (text.ends_with(" (esc)")) {
    text.remove_suffix(6);
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '\\' || i + 1 == text.size()) {
        out += text[i];
        continue;
      }
      const char next = text[i + 1];
      // For "\x41" the digits give 4 * 16 + 1 = 65, an 'A'; skipping 3 here and 1 in the loop
      // passes all four characters. Without two hex digits the text stays as written.
      if (next == 'x' && i + 3 < text.size() && hex_digit(text[i + 2]) >= 0 &&
          hex_digit(text[i + 3]) >= 0) {
        out += static_cast<char>(hex_digit(text[i + 2]) * 16 + hex_digit(text[i + 3]));
        i += 3;
        continue;
      }
      const std::string_view from = "\\tnr";
      const std::string_view to = "\\\t\n\r";
      if (const std::size_t at = from.find(next); at != std::string_view::npos) {
        out += to[at];
        ++i;
      } else {
        // An unknown escape keeps its backslash, and the next character takes its own turn in the
        // loop.
        out += text[i];
      }
    }
  } else {
    out = text;
  }
  if (eol) {
    out += '\n';
  }
  return out;
}

}  // namespace toolcheck
