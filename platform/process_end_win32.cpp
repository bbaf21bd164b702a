// The Windows crash path: TerminateProcess for a child, and a tree removal on fixed path
// buffers in the long-path form. The crash handler runs it on a fresh thread (the faulting one
// may have no stack left).
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cwchar>

#include "platform/process_end.hpp"
#include "platform/process_end_detail.hpp"
#include "platform/signals_detail.hpp"

namespace platform::detail {
namespace {

// The longest path Windows accepts in the \\?\ form, which lifts the 260-character limit.
constexpr std::size_t path_chars = 32768;
// Directories that could not be emptied, by a hash of their path, so the walk never enters one
// twice; a tree with more of them than this is given up (and reported as left).
constexpr std::size_t stuck_capacity = 256;
// Passes over a tree whose files are still held (TerminateProcess does not wait for a tool's
// handles to close): a few seconds at most, and in a stop no later than its one deadline
// (cleanup_wait_ms), which every tree shares.
constexpr int passes = 40;

// The walks' buffers, too large for a crashed thread's stack. A stop's pass on the console
// event's thread and the exit's pass on the main thread (or a second request's) walk at the
// same time, each with a buffer of its own, taken here and given back.
constexpr std::size_t walkers = 4;
wchar_t path_buffers[walkers][path_chars];
std::atomic_flag buffer_taken[walkers] = {};

// A free buffer's index, waiting for one (a few seconds at most); walkers when none came free.
std::size_t take_buffer() noexcept {
  for (int round = 0; round < 300; ++round) {
    for (std::size_t i = 0; i < walkers; ++i) {
      if (!buffer_taken[i].test_and_set(std::memory_order_acquire)) {
        return i;
      }
    }
    Sleep(10);
  }
  return walkers;
}

std::uint64_t path_hash(const wchar_t* path) {
  std::uint64_t hash = 14695981039346656037u;
  for (; *path != L'\0'; ++path) {
    hash = (hash ^ static_cast<std::uint64_t>(*path)) * 1099511628211u;
  }
  return hash;
}

bool is_dot_entry(const wchar_t* name) {
  return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

// Removes everything below the directory `path[0..root)` and the directory itself, with one
// listing open at a time: it goes down into the first directory it cannot remove and, once that
// is emptied, back up by cutting the path at its last separator, listing each directory again
// from its start. False when something stays.
bool remove_tree_at(wchar_t* path, std::size_t root) {
  std::uint64_t stuck[stuck_capacity];
  std::size_t stuck_count = 0;
  const auto is_stuck = [&](std::uint64_t hash) {
    for (std::size_t i = 0; i < stuck_count; ++i) {
      if (stuck[i] == hash) {
        return true;
      }
    }
    return false;
  };
  std::size_t length = root;
  for (;;) {
    bool descended = false;
    bool left_some = false;
    for (bool removed_some = true; removed_some && !descended;) {
      removed_some = false;
      left_some = false;
      if (length + 3 >= path_chars) {
        left_some = true;
        break;
      }
      std::wmemcpy(path + length, L"\\*", 3);
      WIN32_FIND_DATAW found;
      HANDLE search = FindFirstFileW(path, &found);
      path[length] = L'\0';
      if (search == INVALID_HANDLE_VALUE) {
        left_some = GetLastError() != ERROR_FILE_NOT_FOUND;
        break;
      }
      do {
        const wchar_t* name = found.cFileName;
        if (is_dot_entry(name)) {
          continue;
        }
        const std::size_t name_length = std::wcslen(name);
        if (length + 1 + name_length + 3 >= path_chars) {
          left_some = true;
          continue;
        }
        path[length] = L'\\';
        std::wmemcpy(path + length + 1, name, name_length + 1);
        const DWORD attributes = found.dwFileAttributes;
        if (attributes & FILE_ATTRIBUTE_READONLY) {
          SetFileAttributesW(path, attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
        }
        // A link to a directory is removed itself, never followed.
        const bool directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (directory ? RemoveDirectoryW(path) : DeleteFileW(path)) {
          removed_some = true;
        } else if (directory && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
                   GetLastError() == ERROR_DIR_NOT_EMPTY && !is_stuck(path_hash(path))) {
          length += 1 + name_length;
          descended = true;
          break;
        } else {
          left_some = true;
        }
        path[length] = L'\0';
      } while (FindNextFileW(search, &found));
      FindClose(search);
    }
    if (descended) {
      continue;
    }
    if (length == root) {
      return !left_some && RemoveDirectoryW(path);
    }
    if (left_some) {
      if (stuck_count == stuck_capacity) {
        return false;
      }
      stuck[stuck_count++] = path_hash(path);
    }
    while (length > root && path[length] != L'\\') {
      --length;
    }
    path[length] = L'\0';
  }
}

// Copies `path` into path_buffer in the \\?\ form (separators made backslashes); returns its
// length, or 0 when it does not fit or is not an absolute drive or UNC path.
std::size_t long_form(const wchar_t* path, wchar_t* path_buffer) {
  const std::size_t length = std::wcslen(path);
  const auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
  std::size_t at = 0;
  std::size_t from = 0;
  const auto put = [&](const wchar_t* text) {
    for (; *text != L'\0'; ++text) {
      path_buffer[at++] = *text;
    }
  };
  if (length >= 4 && separator(path[0]) && separator(path[1]) &&
      (path[2] == L'?' || path[2] == L'.') && separator(path[3])) {
    put(L"\\\\?\\");
    from = 4;
  } else if (length >= 3 && path[1] == L':' && separator(path[2])) {
    put(L"\\\\?\\");
  } else if (length >= 2 && separator(path[0]) && separator(path[1])) {
    put(L"\\\\?\\UNC\\");
    from = 2;
  } else {
    return 0;
  }
  if (at + (length - from) + 1 >= path_chars) {
    return 0;
  }
  for (std::size_t i = from; i < length; ++i) {
    path_buffer[at++] = separator(path[i]) ? L'\\' : path[i];
  }
  while (at > 7 && path_buffer[at - 1] == L'\\') {
    --at;
  }
  path_buffer[at] = L'\0';
  return at;
}

}  // namespace

void crash_end_process(std::intptr_t process) noexcept {
  // -1 is the current process's pseudo-handle.
  if (!may_name_a_tool(process)) {
    return;
  }
  const auto handle = reinterpret_cast<HANDLE>(process);
  // TerminateProcess only starts the end; the files the tool holds close once it is over.
  TerminateProcess(handle, 1);
  WaitForSingleObject(handle, cleanup_wait_ms(2000));
}

void end_tool(std::intptr_t process, std::intptr_t tree) noexcept {
  // The tool's own job holds what it started (unless it broke away on purpose). No wait here:
  // the tool's owner waits for its end, and a claimed slot holds up that owner's release.
  if (may_name_a_tool(tree)) {
    TerminateJobObject(reinterpret_cast<HANDLE>(tree), 1);
  }
  if (may_name_a_tool(process)) {
    TerminateProcess(reinterpret_cast<HANDLE>(process), 1);
  }
}

namespace {

// crash_remove_tree in `path_buffer`.
bool remove_tree_in(const NativeChar* path, wchar_t* path_buffer) noexcept {
  const std::size_t length = long_form(path, path_buffer);
  if (length == 0) {
    return false;
  }
  for (int pass = 1;; ++pass) {
    const DWORD attributes = GetFileAttributesW(path_buffer);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const DWORD error = GetLastError();
      return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      if (DeleteFileW(path_buffer)) {
        return true;
      }
    } else if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? RemoveDirectoryW(path_buffer)
                                                           : remove_tree_at(path_buffer, length)) {
      return true;
    }
    path_buffer[length] = L'\0';
    const DWORD pause = cleanup_wait_ms(50);
    if (pass == passes || pause == 0) {
      return false;
    }
    Sleep(pause);
  }
}

}  // namespace

bool crash_remove_tree(const NativeChar* path) noexcept {
  const std::size_t buffer = take_buffer();
  if (buffer == walkers) {
    return false;
  }
  const bool removed = remove_tree_in(path, path_buffers[buffer]);
  buffer_taken[buffer].clear(std::memory_order_release);
  return removed;
}

void fail_fast_now() noexcept {
  TerminateProcess(GetCurrentProcess(), 0xC0000409u);
  std::abort();
}

void end_children(bool (* /*spare*/)(std::intptr_t) noexcept) noexcept {
  // The tools' job holds what they started, daemons included (crash_end_tool_trees).
}

void wait_children_ended(const std::intptr_t* /*processes*/, std::size_t /*count*/) noexcept {}

void adopt_orphans() noexcept {}

}  // namespace platform::detail

namespace platform {

int leave_main(int status) { end_process(status); }

}  // namespace platform
