#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace runner {

// A set of name patterns, matched all at once: with `exact` a name matches when it equals one
// of them, else when it contains one of them (plain bytes, case-sensitive; the empty pattern is
// in every name). One match costs the name's length, however many patterns there are: exact
// names sit in a hash set, substrings in one automaton that reads each byte of the name once.
class NamePatterns {
 public:
  NamePatterns(const std::vector<std::string>& patterns, bool exact);

  bool empty() const { return m_empty; }
  // True when some pattern matches `name`.
  bool matches_any(std::string_view name) const;

 private:
  struct Node {
    // Sorted by byte; most nodes have one or two.
    std::vector<std::pair<unsigned char, std::uint32_t>> next;
    std::uint32_t fail = 0;
    // A pattern ends here or at a node on the fail chain.
    bool ends = false;
  };

  std::uint32_t child(std::uint32_t node, unsigned char byte) const;
  void add_substring(std::string_view pattern);
  void link_failures();

  // Looks names up by view, without a copy.
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>{}(text);
    }
  };

  bool m_exact;
  bool m_empty;
  bool m_matches_every_name = false;
  std::unordered_set<std::string, Hash, std::equal_to<>> m_names;
  std::vector<Node> m_nodes;
};

}  // namespace runner
