/*
 * Matches a name against many patterns at once, with a hash set for whole names and an
 * Aho-Corasick automaton for substrings. The constructor first adds every pattern to a trie and
 * then links the failure edges, which need the finished trie; matching afterwards only reads.
 * Nodes refer to each other by index into `m_nodes`, so the links survive the vector's growth.
 */
#include "runner/cli/name_patterns.hpp"

#include <algorithm>
#include <deque>

namespace runner {

namespace {

constexpr std::uint32_t no_child = 0;

}  // namespace

NamePatterns::NamePatterns(const std::vector<std::string>& patterns, bool exact)
    : m_exact(exact), m_empty(patterns.empty()) {
  if (exact) {
    m_names.insert(patterns.begin(), patterns.end());
    return;
  }
  m_nodes.emplace_back();  // the root, 0, which is also `no_child`: no edge leads back to it
  for (const std::string& pattern : patterns) {
    if (pattern.empty()) {
      // The empty pattern ends at the root, but the match loop tests a node only after reading a
      // byte, so an empty name would be missed without this flag.
      m_matches_every_name = true;
    }
    add_substring(pattern);
  }
  link_failures();
}

std::uint32_t NamePatterns::child(std::uint32_t node, unsigned char byte) const {
  const auto& next = m_nodes[node].next;
  const auto found =
      std::lower_bound(next.begin(), next.end(), byte,
                       [](const auto& edge, unsigned char b) { return edge.first < b; });
  return found != next.end() && found->first == byte ? found->second : no_child;
}

void NamePatterns::add_substring(std::string_view pattern) {
  std::uint32_t node = 0;
  for (const char c : pattern) {
    const auto byte = static_cast<unsigned char>(c);
    std::uint32_t next = child(node, byte);
    if (next == no_child) {
      next = static_cast<std::uint32_t>(m_nodes.size());
      // This reference is valid only until `m_nodes` grows, so the edge is inserted before the new
      // node is appended. `next` is already the index that node will get.
      auto& edges = m_nodes[node].next;
      edges.insert(
          std::upper_bound(edges.begin(), edges.end(), byte,
                           [](unsigned char b, const auto& edge) { return b < edge.first; }),
          {byte, next});
      m_nodes.emplace_back();
    }
    node = next;
  }
  m_nodes[node].ends = true;
}

// Breadth first, so that a node's failure target, which is shallower, is linked before it.
void NamePatterns::link_failures() {
  std::deque<std::uint32_t> queue;
  // Set apart because the general step below, starting from the root, would find each of these
  // nodes as its own failure target.
  for (const auto& [byte, next] : m_nodes[0].next) {
    m_nodes[next].fail = 0;
    queue.push_back(next);
  }
  while (!queue.empty()) {
    const std::uint32_t node = queue.front();
    queue.pop_front();
    for (const auto& [byte, next] : m_nodes[node].next) {
      std::uint32_t fallback = m_nodes[node].fail;
      while (fallback != 0 && child(fallback, byte) == no_child) {
        fallback = m_nodes[fallback].fail;
      }
      const std::uint32_t target = child(fallback, byte);
      m_nodes[next].fail = target;
      // With patterns "abd" and "b", the node for "ab" fails to the node for "b" and takes over
      // its end mark, so the name "abc" matches at its second byte.
      m_nodes[next].ends = m_nodes[next].ends || m_nodes[target].ends;
      queue.push_back(next);
    }
  }
}

bool NamePatterns::matches_any(std::string_view name) const {
  if (m_empty) {
    return false;
  }
  // Must return here: in exact mode the automaton has no nodes, not even a root.
  if (m_exact) {
    return m_names.find(name) != m_names.end();
  }
  if (m_matches_every_name) {
    return true;
  }
  std::uint32_t node = 0;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    std::uint32_t next = child(node, byte);
    // Each failure step leads to a shallower node, so this ends at the root at the latest. If the
    // root has no edge either, `next` is 0 and the search starts afresh with the next byte.
    while (next == no_child && node != 0) {
      node = m_nodes[node].fail;
      next = child(node, byte);
    }
    node = next;
    if (m_nodes[node].ends) {
      return true;
    }
  }
  return false;
}

}  // namespace runner
