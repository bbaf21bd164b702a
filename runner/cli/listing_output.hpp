#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "runner/core/reporter.hpp"

namespace runner {

// Where a listing's report writes: its text is held and handed to `sink` in pieces, once a
// piece holds `piece_bytes` and at flush(), so a listing of many tests takes a few writes,
// not one per line. A listing runs no test, so nothing needs the console current between its
// lines; the bytes and their order are those of the report.
//
// A failed write stays failed: the held text is dropped, later text is refused, and every call
// returns that first error.
class ListingOutput {
 public:
  // 64 KiB: a piece that fits a pipe's buffer reaches the reader in one write.
  static constexpr std::size_t default_piece_bytes = std::size_t{64} * 1024;

  explicit ListingOutput(ReportWriter sink, std::size_t piece_bytes = default_piece_bytes)
      : m_sink(std::move(sink)), m_piece_bytes(piece_bytes) {}
  // The writer holds this object's address.
  ListingOutput(const ListingOutput&) = delete;
  ListingOutput& operator=(const ListingOutput&) = delete;

  // The report's writer; this output must outlive it. Fails only when a piece written through
  // fails.
  ReportWriter writer();
  // Hands what is held to the sink: at the listing's end, and before anything goes to standard
  // error.
  [[nodiscard]] std::error_code flush();

 private:
  [[nodiscard]] std::error_code append(std::string_view text);

  ReportWriter m_sink;
  std::size_t m_piece_bytes;
  std::string m_held;
  std::error_code m_failure;
};

}  // namespace runner
