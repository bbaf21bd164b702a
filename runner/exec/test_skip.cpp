#include "runner/exec/test_skip.hpp"

namespace runner {
namespace {

// The TestSkip objects alive on this thread: the exception object and any copy of it.
thread_local int live_skips = 0;

}  // namespace

TestSkip::TestSkip(std::string reason, std::source_location where)
    : m_reason(std::move(reason)), m_where(where) {
  ++live_skips;
}

TestSkip::TestSkip(const TestSkip& other) : m_reason(other.m_reason), m_where(other.m_where) {
  ++live_skips;
}

TestSkip::~TestSkip() { --live_skips; }

bool skip_in_flight() { return live_skips > 0; }

}  // namespace runner
