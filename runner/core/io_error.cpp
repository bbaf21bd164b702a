#include "runner/core/io_error.hpp"

namespace runner {
namespace {

class IoErrorCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "runner io"; }

  std::string message(int value) const override {
    switch (static_cast<IoError>(value)) {
      case IoError::UnexpandableCapability:
        return "invalid data: a terminal capability string cannot be expanded";
    }
    return "invalid data";
  }
};

}  // namespace

const std::error_category& io_error_category() {
  static const IoErrorCategory category;
  return category;
}

std::error_code make_error_code(IoError error) {
  return {static_cast<int>(error), io_error_category()};
}

std::string describe_io_error(const std::error_code& error) {
  if (error.category() == io_error_category()) {
    return error.message();
  }
  return error.message() + " (os error " + std::to_string(error.value()) + ")";
}

}  // namespace runner
