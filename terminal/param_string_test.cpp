/*
 * Checks the capability string expander through tables of text, parameters and expected result.
 * One test covers what must expand, one what must be refused with no result, and the last how long
 * static and dynamic variables keep their values. The first two use the overload without static
 * variables, so no row can affect another.
 */
#include "terminal/param_string.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace terminal {
namespace {

// One row: `text` is expanded with `params`, where %p1 reads the first entry, and must give
// exactly `expected`.
struct ExpandCase {
  const char* name;
  std::string text;
  std::vector<ParamValue> params;
  std::string expected;
};

TEST(ParamString, ExpandsEveryOperator) {
  // Binary operators take the value pushed last as their right operand, so 7 then 3 gives 4 for %-
  // and 2 for %/. For the bit row 12 is 1100 and 10 is 1010, giving 8, 14 and 6, and ~12 is -13. A
  // precision pads with zeros, while %.0d of 0 prints nothing. In the skipped-part row the
  // constant %'%' has to be passed over as a unit. The sgr row gives six parameters of nine.
  const std::vector<ExpandCase> cases = {
      {"plain and %%", "a%%b", {}, "a%b"},
      {"setaf", "\x1b[3%p1%dm", {1}, "\x1b[31m"},
      {"missing parameter is 0", "%p2%d", {5}, "0"},
      {"empty stack pops 0", "%d", {}, "0"},
      {"%c", "%p1%c", {65}, "A"},
      {"%s and %l", "%p1%s:%p1%l%d", {std::string("abc")}, "abc:3"},
      {"char constant", "%'x'%d", {}, "120"},
      {"integer constant", "%{1234}%d", {}, "1234"},
      {"add sub", "%p1%p2%+%d %p1%p2%-%d", {7, 3}, "10 4"},
      {"mul div mod", "%p1%p2%*%d %p1%p2%/%d %p1%p2%m%d", {7, 3}, "21 2 1"},
      {"division by zero", "%p1%{0}%/%d %p1%{0}%m%d", {7}, "0 0"},
      {"bit ops", "%p1%p2%&%d %p1%p2%|%d %p1%p2%^%d %p1%~%d", {12, 10}, "8 14 6 -13"},
      {"comparisons", "%p1%p2%=%d%p1%p2%<%d%p1%p2%>%d", {2, 3}, "010"},
      {"logic", "%p1%p2%A%d%p1%p2%O%d%p1%!%d%p2%!%d", {0, 4}, "0110"},
      {"%i increments the first two", "%i%p1%d;%p2%d;%p3%d", {1, 2, 3}, "2;3;3"},
      {"dynamic variable", "%p1%Pa%ga%ga%+%d", {21}, "42"},
      {"unset variable is 0", "%gz%d", {}, "0"},
      {"octal hex", "%p1%o %p1%x %p1%X", {255}, "377 ff FF"},
      {"negative hex wraps", "%p1%x", {-1}, "ffffffff"},
      {"width", "%p1%3d|%p1%03d", {7}, "  7|007"},
      {"colon flags", "%p1%:-4d|%p1%:+d|%p2%:+d", {7, -7}, "7   |+7|-7"},
      {"alternate", "%p1%#x %p1%#o %p2%#x", {8, 0}, "0x8 010 0"},
      {"space flag", "%p1% d", {5}, " 5"},
      {"precision", "%p1%.3d|%p1%5.3d|%p2%.0d|", {7, 0}, "007|  007||"},
      {"string width and precision",
       "%p1%5s|%p1%.2s|%p1%:-5s|",
       {std::string("abc")},
       "  abc|ab|abc  |"},
      {"if then", "%?%p1%tyes%;", {1}, "yes"},
      {"if then false", "%?%p1%tyes%;.", {0}, "."},
      {"if then else", "%?%p1%tyes%eno%;", {0}, "no"},
      {"else-if chain first", "%?%p1%{1}%=%ta%e%p1%{2}%=%tb%ec%;", {1}, "a"},
      {"else-if chain second", "%?%p1%{1}%=%ta%e%p1%{2}%=%tb%ec%;", {2}, "b"},
      {"else-if chain last", "%?%p1%{1}%=%ta%e%p1%{2}%=%tb%ec%;", {3}, "c"},
      {"nested in skipped part", "%?%p1%t%?%p2%tx%ey%;%ez%;!", {0, 1}, "z!"},
      {"nested taken", "%?%p1%t%?%p2%tx%ey%;%ez%;!", {1, 0}, "y!"},
      {"skipped part with quote and constant", "%?%p1%t%'%'%{5}%e%{2}%d%;", {0}, "2"},
      {"sgr with nine parameters",
       "\x1b[0%?%p1%t;7%;%?%p2%t;4%;%?%p6%t;1%;m",
       {1, 0, 0, 0, 0, 1},
       "\x1b[0;7;1m"},
      {"lone percent at the end", "\x1bG0\x1b%", {}, "\x1bG0\x1b%"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(expand_param_string(row.text, row.params), std::optional<std::string>(row.expected));
  }
}

TEST(ParamString, RejectsWhatItCannotExpand) {
  // Pushes 65 values and pops none, one more than the 64 the stack may hold.
  const std::string deep = [] {
    std::string text;
    for (int i = 0; i < 65; ++i) {
      text += "%{1}";
    }
    return text;
  }();
  // Each width of 1000 is within the limit of 1024, so only the total of 100 * 1000 = 100000
  // characters, above 65536, can cause the refusal.
  const std::string huge = [] {
    std::string text;
    for (int i = 0; i < 100; ++i) {
      text += "%p1%1000d";
    }
    return text;
  }();
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"unknown code", "%z"},
      {"parameter 0", "%p0"},
      {"parameter past 9", "%p"},
      {"bad variable", "%P1"},
      {"unfinished char constant", "%'a"},
      {"unfinished integer constant", "%{12"},
      {"empty integer constant", "%{}"},
      {"integer constant overflow", "%{99999999999}"},
      {"width too large", "%p1%99999d"},
      {"printf form without conversion", "%:-5q"},
      {"stack too deep", deep},
      {"output too large", huge},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    // Every row gets the single parameter 1, so the refusals come from the text and not from an
    // absent argument.
    EXPECT_EQ(expand_param_string(text, std::vector<ParamValue>{1}), std::nullopt);
  }
}

TEST(ParamString, StaticVariablesOutliveOneExpansion) {
  StaticVariables statics;
  const std::vector<ParamValue> params{5};
  // "%pa" is not a parameter number, so the whole expansion is refused although "%p1%PA" before it
  // is valid. The next call stores to A again, so the final check does not depend on what this one
  // left there.
  EXPECT_EQ(expand_param_string("%p1%PA%pa", {}, statics), std::nullopt);
  // Stores 5 in static A and in dynamic a; storing prints nothing, so the result is empty yet
  // present.
  EXPECT_EQ(expand_param_string("%p1%PA%p1%Pa", params, statics), "");
  // A still holds 5 because the same statics object is passed, while a reads 0 since dynamic
  // variables last for one expansion only.
  EXPECT_EQ(expand_param_string("%gA%d,%ga%d", {}, statics), "5,0");
}

}  // namespace
}  // namespace terminal
