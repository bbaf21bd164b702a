#include "runner/exec/run_context.hpp"

#include <utility>

namespace runner {
namespace {

std::filesystem::path& stored_scratch_base() {
  static std::filesystem::path base;
  return base;
}

}  // namespace

void set_scratch_base(std::filesystem::path base) { stored_scratch_base() = std::move(base); }

const std::filesystem::path& scratch_base() { return stored_scratch_base(); }

}  // namespace runner
