#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

namespace platform {

// Owns one OS handle (a file descriptor on POSIX, a HANDLE on Windows, carried as an integer so
// no OS type leaks into headers) and closes it when destroyed. Move-only.
class UniqueHandle {
 public:
  static constexpr std::intptr_t invalid = -1;

  UniqueHandle() = default;
  explicit UniqueHandle(std::intptr_t value) : m_value(value) {}
  UniqueHandle(UniqueHandle&& other) noexcept : m_value(other.release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept;
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { reset(); }

  std::intptr_t get() const { return m_value; }
  explicit operator bool() const { return m_value != invalid; }
  // Gives up ownership without closing.
  std::intptr_t release();
  // Closes the handle now (a close failure is ignored: nothing useful can be done about it).
  void reset();

 private:
  std::intptr_t m_value = invalid;
};

// An anonymous pipe whose two ends are not inherited by child processes (O_CLOEXEC, or
// non-inheritable handles); a process start makes only the child's own ends inheritable.
struct Pipe {
  UniqueHandle read_end;
  UniqueHandle write_end;

  static std::variant<Pipe, std::error_code> create();
};

// The three pipes of a child's standard streams: the child reads `input`'s read end and writes
// the write ends of `output` and `error`.
struct StandardPipes {
  Pipe input;
  Pipe output;
  Pipe error;

  static std::variant<StandardPipes, std::error_code> create();
};

// Writes all of `bytes` to `handle`. A reader that has gone away yields the broken-pipe error;
// it never raises SIGPIPE.
std::error_code write_all(const UniqueHandle& handle, std::string_view bytes);

// Appends everything readable from `handle` to `out` until end-of-file (or a broken pipe,
// which is how Windows reports that the writer closed).
std::error_code read_all(const UniqueHandle& handle, std::string& out);

// Reads the process's own standard input to its end, as bytes (binary mode on Windows).
std::error_code read_standard_input(std::string& out);

}  // namespace platform
