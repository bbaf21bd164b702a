#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>

#include "platform/console.hpp"
#include "terminal/attribute_output.hpp"

namespace terminal {
namespace {

// Standard output switched to a fresh screen buffer of the process's console (made for the
// test when the process has none), so the product's console calls act on a buffer whose
// attributes the test knows and can read back. Everything is put back on destruction.
class ScratchScreenBuffer {
 public:
  ScratchScreenBuffer() {
    m_buffer = create_buffer();
    // A process started with redirected streams may have no usable console (Wine gives it
    // none): one is made for the test then.
    if (m_buffer == INVALID_HANDLE_VALUE) {
      FreeConsole();
      m_allocated_console = AllocConsole() != 0;
      m_buffer = create_buffer();
    }
    if (m_buffer == INVALID_HANDLE_VALUE) {
      return;
    }
    SetConsoleActiveScreenBuffer(m_buffer);
    m_saved_stdout = GetStdHandle(STD_OUTPUT_HANDLE);
    SetStdHandle(STD_OUTPUT_HANDLE, m_buffer);
  }
  ~ScratchScreenBuffer() {
    if (m_buffer != INVALID_HANDLE_VALUE) {
      SetStdHandle(STD_OUTPUT_HANDLE, m_saved_stdout);
      CloseHandle(m_buffer);
    }
    if (m_allocated_console) {
      FreeConsole();
    }
  }
  ScratchScreenBuffer(const ScratchScreenBuffer&) = delete;
  ScratchScreenBuffer& operator=(const ScratchScreenBuffer&) = delete;

  bool usable() const { return m_buffer != INVALID_HANDLE_VALUE; }

  std::optional<WORD> attributes() const {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(m_buffer, &info)) {
      return std::nullopt;
    }
    return info.wAttributes;
  }

 private:
  static HANDLE create_buffer() {
    return CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     CONSOLE_TEXTMODE_BUFFER, nullptr);
  }

  HANDLE m_buffer = INVALID_HANDLE_VALUE;
  HANDLE m_saved_stdout = nullptr;
  bool m_allocated_console = false;
};

// Built as the product builds it, from the platform's console calls; the text itself is not
// part of what is checked here.
AttributeOutput stdout_attribute_output() {
  return AttributeOutput(
      platform::stdout_console_attributes(),
      AttributeOutput::Console{
          [](std::string_view) { return std::error_code(); },
          [] { return platform::flush_stdout_buffers(); },
          [](std::uint16_t attributes) { platform::set_stdout_console_attributes(attributes); },
      });
}

TEST(AttributeOutput, ChangesAndRestoresTheConsoleTextAttributes) {
  ScratchScreenBuffer console;
  if (!console.usable()) {
    GTEST_SKIP() << "no console screen buffer could be made for this process (error "
                 << GetLastError() << ")";
  }
  // Cyan on blue: a default that is neither the white-on-black fallback nor symmetric in red
  // and blue, so a swapped bit order or a lost background shows.
  const WORD defaults = FOREGROUND_GREEN | FOREGROUND_BLUE | BACKGROUND_BLUE;
  if (!SetConsoleTextAttribute(GetStdHandle(STD_OUTPUT_HANDLE), defaults)) {
    GTEST_SKIP() << "the console refuses attribute changes on a new screen buffer (error "
                 << GetLastError() << ")";
  }
  AttributeOutput output = stdout_attribute_output();

  struct Step {
    const char* name;
    int colour;  // -1: reset
    WORD expected;
  };
  const Step steps[] = {
      {"red", 1, FOREGROUND_RED | BACKGROUND_BLUE},
      {"yellow", 3, FOREGROUND_RED | FOREGROUND_GREEN | BACKGROUND_BLUE},
      {"reset", -1, defaults},
      {"bright green", 10, FOREGROUND_GREEN | FOREGROUND_INTENSITY | BACKGROUND_BLUE},
      {"reset again", -1, defaults},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const std::error_code error =
        step.colour < 0 ? output.reset() : output.set_foreground(step.colour);
    EXPECT_FALSE(error) << error.message();
    EXPECT_EQ(console.attributes(), std::optional<WORD>(step.expected));
  }
}

}  // namespace
}  // namespace terminal
