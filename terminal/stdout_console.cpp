/*
 * Picks the ConsoleOutput a caller gets and binds it to its writer. make_stdout_console tries its
 * choices in order and returns at the first that fits, giving each one platform::write_stdout as
 * its way out, while make_plain_console sends text to the caller's function instead. The two
 * classes defined here answer colour requests with an empty error code, which means success, so
 * calling code can ask for colour without checking whether it is on.
 */
#include "terminal/stdout_console.hpp"

#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/console.hpp"
#include "platform/std_streams.hpp"
#include "terminal/attribute_output.hpp"
#include "terminal/description_output.hpp"

namespace terminal {
namespace {

class PlainOutput final : public ConsoleOutput {
 public:
  std::error_code write(std::string_view text) override { return platform::write_stdout(text); }
  std::error_code set_foreground(int /*colour*/) override { return {}; }
  std::error_code reset() override { return {}; }
};

class WriterOutput final : public ConsoleOutput {
 public:
  explicit WriterOutput(std::function<std::error_code(std::string_view)> writer)
      : m_writer(std::move(writer)) {}

  std::error_code write(std::string_view text) override { return m_writer(text); }
  std::error_code set_foreground(int /*colour*/) override { return {}; }
  std::error_code reset() override { return {}; }

 private:
  std::function<std::error_code(std::string_view)> m_writer;
};

}  // namespace

std::unique_ptr<ConsoleOutput> make_stdout_console(
    bool colour, const std::optional<TerminalDescription>& description) {
  if (!colour) {
    return std::make_unique<PlainOutput>();
  }
  // Tested before the console's own attributes, so a description wins even where both are
  // available.
  if (description) {
    return std::make_unique<DescriptionOutput>(
        *description, [](std::string_view text) { return platform::write_stdout(text); });
  }
  if (!platform::console_attributes_available()) {
    return std::make_unique<PlainOutput>();
  }
  // The attributes are read once, here, and only after the check above has passed.
  return std::make_unique<AttributeOutput>(
      platform::stdout_console_attributes(),
      AttributeOutput::Console{
          [](std::string_view text) { return platform::write_stdout(text); },
          [] { return platform::flush_stdout_buffers(); },
          [](std::uint16_t attributes) { platform::set_stdout_console_attributes(attributes); },
      });
}

std::unique_ptr<ConsoleOutput> make_plain_console(
    std::function<std::error_code(std::string_view)> writer) {
  // The writer runs on each later write, so anything it captures by reference must outlive the
  // returned object.
  return std::make_unique<WriterOutput>(std::move(writer));
}

}  // namespace terminal
