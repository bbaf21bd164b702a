/*
 * Expands terminfo capability strings with a small stack machine. An Expander serves one run: it
 * moves forward through the text, copies plain characters to the output and passes each percent
 * sequence to a dispatcher that pushes, pops, formats or skips. A false from any handler discards
 * the whole output, but static variables already changed keep their new values. Parameters are
 * copied, so %i leaves the caller's values alone, while static variables are changed in the
 * caller's object.
 */
#include "terminal/param_string.hpp"

// GCC 12 at -O3 reports copies of std::variant<int, std::string> and short std::string inserts
// as possibly uninitialised or overlapping (its known false positives in libstdc++ inlines);
// the code below only copies initialised values and inserts into owned strings.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace terminal {
namespace {

// Exceeding a limit fails the expansion instead of truncating it. The field limit also bounds the
// padding one sequence can add before the total size is checked.
constexpr std::size_t max_stack_depth = 64;
constexpr std::size_t max_output_size = 64 * 1024;
constexpr int max_field_size = 1024;
constexpr std::size_t param_count = 9;

// An absent precision differs from 0: precision 0 prints the number zero without digits and cuts a
// string to nothing.
struct PrintfSpec {
  bool left = false;
  bool plus = false;
  bool space = false;
  bool alternate = false;
  bool zero = false;
  int width = 0;
  std::optional<int> precision;
  char conversion = 'd';
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Arithmetic on 32-bit values wraps instead of overflowing.
std::int32_t wrap(std::uint32_t value) { return static_cast<std::int32_t>(value); }
// Unsigned arithmetic is modulo 2^32, so INT32_MAX + 1 becomes INT32_MIN, where signed addition
// would be undefined.
std::uint32_t bits(std::int32_t value) { return static_cast<std::uint32_t>(value); }

// Zeros go after the sign or 0x prefix, spaces before it: -5 in width 4 becomes -005 or two spaces
// and -5. Left alignment overrides zero padding, since zeros on the right would change the number.
// Width is a minimum, so longer text is returned whole.
std::string pad(std::string body, std::size_t prefix_length, const PrintfSpec& spec,
                bool zero_pad) {
  const auto width = static_cast<std::size_t>(spec.width);
  if (body.size() >= width) {
    return body;
  }
  const std::size_t missing = width - body.size();
  if (spec.left) {
    body.append(missing, ' ');
  } else if (zero_pad) {
    body.insert(prefix_length, missing, '0');
  } else {
    body.insert(0, missing, ' ');
  }
  return body;
}

std::string format_number(std::int32_t value, const PrintfSpec& spec) {
  std::string digits;
  std::string prefix;
  if (spec.conversion == 'd') {
    // Negating as unsigned also works for INT32_MIN, whose magnitude 2147483648 does not fit a
    // signed 32-bit value.
    std::uint32_t magnitude = value < 0 ? 0u - bits(value) : bits(value);
    do {
      digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10));
      magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) {
      prefix = "-";
    } else if (spec.plus) {
      prefix = "+";
    } else if (spec.space) {
      prefix = " ";
    }
  } else {
    const std::uint32_t base = spec.conversion == 'o' ? 8 : 16;
    const char* alphabet = spec.conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    // Octal and hexadecimal show the raw bits without a sign, so -1 in hexadecimal is ffffffff.
    std::uint32_t magnitude = bits(value);
    do {
      digits.insert(digits.begin(), alphabet[magnitude % base]);
      magnitude /= base;
    } while (magnitude != 0);
    if (spec.alternate && value != 0 && base == 16) {
      prefix = spec.conversion == 'X' ? "0X" : "0x";
    }
  }
  if (spec.precision) {
    // A zero value with precision 0 prints no digits at all.
    if (*spec.precision == 0 && value == 0) {
      digits.clear();
    }
    const auto precision = static_cast<std::size_t>(*spec.precision);
    if (digits.size() < precision) {
      digits.insert(0, precision - digits.size(), '0');
    }
  }
  // Runs after the precision step, so zeros added there count as the leading one, and a zero value
  // with precision 0 still prints 0.
  if (spec.alternate && spec.conversion == 'o' && (digits.empty() || digits[0] != '0')) {
    digits.insert(digits.begin(), '0');
  }
  // A precision switches the zero flag off, as in C's printf: 5 with width 4 and precision 2 gives
  // two spaces and 05.
  return pad(prefix + digits, prefix.size(), spec, spec.zero && !spec.precision);
}

std::string format_string(std::string text, const PrintfSpec& spec) {
  // For strings the precision is a maximum length in bytes; padding to the width comes after the
  // cut.
  if (spec.precision && text.size() > static_cast<std::size_t>(*spec.precision)) {
    text.resize(static_cast<std::size_t>(*spec.precision));
  }
  return pad(std::move(text), 0, spec, false);
}

// Holds a view of the text and a reference to the static variables, so both must outlive it.
// Running moves the output out, so each object is good for one run.
class Expander {
 public:
  Expander(std::string_view text, std::span<const ParamValue> params, StaticVariables& statics)
      : m_text(text), m_statics(statics) {
    // Parameters after the ninth are ignored. Unfilled slots hold the number 0, the default of the
    // variant's first alternative.
    for (std::size_t i = 0; i < param_count && i < params.size(); ++i) {
      m_params[i] = params[i];
    }
  }

  std::optional<std::string> run() {
    while (m_at < m_text.size()) {
      const char c = m_text[m_at++];
      if (c != '%') {
        m_out.push_back(c);
      } else if (!step()) {
        return std::nullopt;
      }
      if (m_out.size() > max_output_size) {
        return std::nullopt;
      }
    }
    return std::move(m_out);
  }

 private:
  bool at_end() const { return m_at >= m_text.size(); }
  char next() { return m_text[m_at++]; }

  bool push(ParamValue value) {
    if (m_stack.size() >= max_stack_depth) {
      return false;
    }
    m_stack.push_back(std::move(value));
    return true;
  }

  // A value of the wrong type is still removed and reads as 0, so a type mismatch does not fail
  // the expansion or shift later operands.
  std::int32_t pop_number() {
    if (m_stack.empty()) {
      return 0;
    }
    ParamValue top = std::move(m_stack.back());
    m_stack.pop_back();
    const auto* number = std::get_if<std::int32_t>(&top);
    return number != nullptr ? *number : 0;
  }

  std::string pop_string() {
    if (m_stack.empty()) {
      return {};
    }
    ParamValue top = std::move(m_stack.back());
    m_stack.pop_back();
    auto* text = std::get_if<std::string>(&top);
    return text != nullptr ? std::move(*text) : std::string();
  }

  // Handles one % sequence; m_at is just past the '%'.
  bool step() {
    if (at_end()) {
      // Installed descriptions end strings with a lone '%' meaning the character itself.
      m_out.push_back('%');
      return true;
    }
    const char code = next();
    switch (code) {
      case '%':
        m_out.push_back('%');
        return true;
      case 'c':
        // Keeps the low 8 bits, so 321 prints the same byte as 65, and 0 prints a NUL byte.
        m_out.push_back(static_cast<char>(pop_number()));
        return true;
      case 's':
        m_out += pop_string();
        return true;
      case 'd':
      case 'o':
      case 'x':
      case 'X': {
        PrintfSpec spec;
        spec.conversion = code;
        m_out += format_number(pop_number(), spec);
        return true;
      }
      case ':':
      case '#':
      case ' ':
      case '.':
      case '0':
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7':
      case '8':
      case '9':
        // The character just read is part of the format, so it is given back for printf_form to
        // parse.
        --m_at;
        return printf_form();
      case 'p': {
        const char digit = at_end() ? '\0' : next();
        if (digit < '1' || digit > '9') {
          return false;
        }
        return push(m_params[static_cast<std::size_t>(digit - '1')]);
      }
      case 'P':
      case 'g': {
        ParamValue* variable = at_end() ? nullptr : variable_named(next());
        if (variable == nullptr) {
          return false;
        }
        if (code == 'g') {
          return push(*variable);
        }
        // The value keeps its type, so a stored string comes back from %g as a string.
        if (m_stack.empty()) {
          *variable = std::int32_t{0};
        } else {
          *variable = std::move(m_stack.back());
          m_stack.pop_back();
        }
        return true;
      }
      case '\'': {
        // Both the character and the closing quote must be left before they are read. m_at never
        // passes the text's size, so the subtraction cannot wrap.
        if (m_text.size() - m_at < 2 || m_text[m_at + 1] != '\'') {
          return false;
        }
        // Going through unsigned char pushes bytes above 127 as 128 to 255, not as negative
        // numbers.
        const auto value = static_cast<unsigned char>(m_text[m_at]);
        m_at += 2;
        return push(static_cast<std::int32_t>(value));
      }
      case '{':
        return constant();
      case 'l':
        return push(static_cast<std::int32_t>(pop_string().size()));
      case '+':
      case '-':
      case '*':
      case '/':
      case 'm':
      case '&':
      case '|':
      case '^':
      case '=':
      case '>':
      case '<':
      case 'A':
      case 'O': {
        // The top of the stack is the right operand, so %{5}%{3}%- gives 2; popping in the other
        // order would give -2.
        const std::int32_t right = pop_number();
        const std::int32_t left = pop_number();
        return push(binary(code, left, right));
      }
      case '!':
        return push(static_cast<std::int32_t>(pop_number() == 0));
      case '~':
        return push(wrap(~bits(pop_number())));
      case 'i':
        // Changes the stored parameters, so each later %p1 or %p2 sees the increment, which turns
        // 0-based coordinates into 1-based ones. Strings are left as they are.
        for (std::size_t i = 0; i < 2; ++i) {
          if (auto* number = std::get_if<std::int32_t>(&m_params[i])) {
            *number = wrap(bits(*number) + 1);
          }
        }
        return true;
      // These only mark where a conditional begins and ends, which matters to skip_branch; in
      // normal flow they do nothing.
      case '?':
      case ';':
        return true;
      case 't':
        // A true condition needs no jump, as the then-part follows directly. A string or an empty
        // stack pops as 0 and counts as false.
        if (pop_number() == 0) {
          skip_branch(true);
        }
        return true;
      case 'e':
        // Reached by running a then-part to its end: the rest of the chain is skipped.
        skip_branch(false);
        return true;
      default:
        return false;
    }
  }

  // Lower-case variables start at 0 in each Expander, while upper-case ones outlast it. The
  // pointer lets %P and %g share one lookup.
  ParamValue* variable_named(char name) {
    if (name >= 'a' && name <= 'z') {
      return &m_dynamic[static_cast<std::size_t>(name - 'a')];
    }
    if (name >= 'A' && name <= 'Z') {
      return &m_statics.values[static_cast<std::size_t>(name - 'A')];
    }
    return nullptr;
  }

  bool constant() {
    // The range check after each digit keeps the 64-bit value far from overflow. No sign is
    // accepted, so %{-1} fails, as does %{2147483648}.
    std::int64_t value = 0;
    bool any = false;
    while (!at_end() && is_digit(m_text[m_at])) {
      value = value * 10 + (next() - '0');
      any = true;
      if (value > INT32_MAX) {
        return false;
      }
    }
    if (!any || at_end() || next() != '}') {
      return false;
    }
    return push(static_cast<std::int32_t>(value));
  }

  static std::int32_t binary(char code, std::int32_t left, std::int32_t right) {
    switch (code) {
      case '+':
        return wrap(bits(left) + bits(right));
      case '-':
        return wrap(bits(left) - bits(right));
      case '*':
        return wrap(bits(left) * bits(right));
      case '/':
        if (right == 0) {
          return 0;
        }
        // INT32_MIN / -1 does not fit 32 bits, so division by -1 becomes a wrapping negation that
        // gives INT32_MIN again.
        return right == -1 ? wrap(0u - bits(left)) : left / right;
      case 'm':
        // A remainder by -1 is 0 for every value, and computing it for INT32_MIN would be
        // undefined.
        return right == 0 || right == -1 ? 0 : left % right;
      case '&':
        return left & right;
      case '|':
        return left | right;
      case '^':
        return left ^ right;
      case '=':
        return left == right;
      case '>':
        return left > right;
      case '<':
        return left < right;
      case 'A':
        return left != 0 && right != 0;
      default:  // 'O'
        return left != 0 || right != 0;
    }
  }

  // No digits means 0 and success, so %.s has precision 0. Checking at each digit keeps the value
  // at or below 10249, so the int cannot overflow.
  bool field_number(int& value) {
    value = 0;
    while (!at_end() && is_digit(m_text[m_at])) {
      value = value * 10 + (next() - '0');
      if (value > max_field_size) {
        return false;
      }
    }
    return true;
  }

  // %[[:]flags][width[.precision]][doxXs]; m_at is at the first character after the '%'.
  bool printf_form() {
    PrintfSpec spec;
    // Without the ':' a leading '-' or '+' would be the operator, so only '#' and ' ' can
    // start the flags.
    const bool colon = m_text[m_at] == ':';
    if (colon) {
      ++m_at;
    }
    for (; !at_end(); ++m_at) {
      const char flag = m_text[m_at];
      if (flag == '#') {
        spec.alternate = true;
      } else if (flag == ' ') {
        spec.space = true;
      } else if (flag == '0') {
        // Zeros are consumed as flags before the width is read: in %05d the 0 asks for zero
        // padding and 5 is the width.
        spec.zero = true;
      } else if (colon && flag == '-') {
        spec.left = true;
      } else if (colon && flag == '+') {
        spec.plus = true;
      } else {
        break;
      }
    }
    if (!field_number(spec.width)) {
      return false;
    }
    if (!at_end() && m_text[m_at] == '.') {
      ++m_at;
      int precision = 0;
      if (!field_number(precision)) {
        return false;
      }
      spec.precision = precision;
    }
    if (at_end()) {
      return false;
    }
    spec.conversion = next();
    switch (spec.conversion) {
      case 'd':
      case 'o':
      case 'x':
      case 'X':
        m_out += format_number(pop_number(), spec);
        return true;
      case 's':
        m_out += format_string(pop_string(), spec);
        return true;
      default:
        return false;
    }
  }

  // Skips forward over a part of a conditional that is not taken. From a false %t: to just
  // past the matching %e (whose else-part or else-if then runs) or %;. From a finished
  // then-part: to just past the matching %;. Nested conditionals are skipped whole; a missing
  // %; ends the string.
  void skip_branch(bool stop_at_else) {
    // Counts conditionals opened inside the skipped part. In %ta%?%p1%tb%ed%;%ef%; a skip from the
    // first %t passes the inner %e and %; and stops just before f.
    int depth = 0;
    while (m_at < m_text.size()) {
      if (m_text[m_at++] != '%' || at_end()) {
        continue;
      }
      const char code = next();
      if (code == '?') {
        ++depth;
      } else if (code == ';') {
        if (depth == 0) {
          return;
        }
        --depth;
      } else if (code == 'e' && stop_at_else && depth == 0) {
        return;
      } else if (code == '\'') {
        // The quoted character may itself be a %, which would otherwise be taken for a new
        // sequence, so it and its closing quote are jumped together without passing the end.
        m_at = std::min(m_text.size(), m_at + 2);
      } else if (code == '{') {
        while (!at_end() && next() != '}') {
        }
      }
    }
  }

  std::string_view m_text;
  std::size_t m_at = 0;
  std::array<ParamValue, param_count> m_params{};
  std::array<ParamValue, 26> m_dynamic{};
  StaticVariables& m_statics;
  std::vector<ParamValue> m_stack;
  std::string m_out;
};

}  // namespace

std::optional<std::string> expand_param_string(std::string_view text,
                                               std::span<const ParamValue> params,
                                               StaticVariables& statics) {
  return Expander(text, params, statics).run();
}

std::optional<std::string> expand_param_string(std::string_view text,
                                               std::span<const ParamValue> params) {
  // Fresh for each call, so an upper-case variable reads 0 until this string sets it.
  StaticVariables statics;
  return Expander(text, params, statics).run();
}

}  // namespace terminal
