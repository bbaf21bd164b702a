#include "runner/cli/listing_output.hpp"

namespace runner {

ReportWriter ListingOutput::writer() {
  return [this](std::string_view text) { return append(text); };
}

std::error_code ListingOutput::append(std::string_view text) {
  if (m_failure) {
    return m_failure;
  }
  m_held.append(text);
  // Written whole once over the mark, so a piece ends where a report's write ended (a line's
  // end, in a listing) and no character is cut between two pieces.
  if (m_held.size() >= m_piece_bytes) {
    return flush();
  }
  return {};
}

std::error_code ListingOutput::flush() {
  if (m_failure || m_held.empty()) {
    return m_failure;
  }
  m_failure = m_sink(m_held);
  m_held.clear();
  return m_failure;
}

}  // namespace runner
