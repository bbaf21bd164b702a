/*
 * Compares files and directory trees a tool wrote with expected text or golden copies, and aborts
 * the test at the caller's line on a mismatch. For trees, both sides are first listed into sorted
 * maps of relative names; the golden mode then decides whether the golden tree is replaced or the
 * two maps are compared, with file contents read only at that point. Actual content is redacted
 * and then brought to the compared line ends, both when it is compared and when it is written as
 * golden. The helpers return error texts or differences, and the public functions turn these into
 * the abort.
 */
#include "toolcheck/files.hpp"

#include <map>
#include <optional>
#include <string>
#include <system_error>

#include "platform/fs.hpp"
#include "platform/os_error.hpp"
#include "platform/os_string.hpp"
#include "runner/exec/test_abort.hpp"
#include "toolcheck/golden_compare.hpp"
#include "toolcheck/line_diff.hpp"

namespace toolcheck {
namespace {

// An empty optional means the file could not be read, which callers report as a failure of its
// own, distinct from a file with no bytes.
std::optional<std::string> read_bytes(const std::filesystem::path& path) {
  return read_regular_file(path);
}

// Taken from the entry itself and not from a link's target, so a link to a file or directory is
// Other.
enum class Kind { File, Directory, Other };

// Every entry under `root` by its path relative to it, '/'-separated, sorted; links are not
// followed. Nothing when `root` is no directory; an error reading it is thrown.
std::optional<std::map<std::string, Kind>> tree_of(const std::filesystem::path& root) {
  std::error_code error;
  // A missing root, or one that is a link to a directory, ends here with nothing instead of an
  // exception. This is how a golden tree that does not exist yet is told from one that cannot be
  // read.
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(root, error))) {
    return std::nullopt;
  }
  std::map<std::string, Kind> entries;
  // These overloads take no error code, so a directory that cannot be read throws
  // filesystem_error, which expect_tree_golden catches.
  for (auto it = std::filesystem::recursive_directory_iterator(root);
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    const std::filesystem::file_status status = it->symlink_status();
    const Kind kind = std::filesystem::is_directory(status)      ? Kind::Directory
                      : std::filesystem::is_regular_file(status) ? Kind::File
                                                                 : Kind::Other;
    // Computed from the path text alone, without touching the disk. The file "css/site.css" under
    // the root gets that name in both trees, which is what lets the two maps be joined.
    std::string name = platform::os_string_of(it->path().lexically_relative(root));
    for (char& c : name) {
      if (c == '\\') {
        c = '/';
      }
    }
    entries.emplace(std::move(name), kind);
  }
  return entries;
}

// Turns a name from tree_of back into a path below either root; std::filesystem accepts '/' as a
// separator on every platform.
std::filesystem::path under(const std::filesystem::path& root, const std::string& relative) {
  return root / platform::path_from_os_string(relative);
}

// Writes `entries` of the tree at `from`, redacted, as a new tree at `to` (removed first).
std::optional<std::string> write_tree(const std::filesystem::path& from,
                                      const std::map<std::string, Kind>& entries,
                                      const std::filesystem::path& to, const Redactions& redactions,
                                      LineEnds line_ends) {
  const auto failed = [&](const std::filesystem::path& path, const std::error_code& error) {
    return "cannot write the golden tree " + platform::quoted_path(to) + ": " +
           platform::quoted_path(path) + ": " + platform::debug_string(error);
  };
  // The old tree goes first, so that files the actual tree no longer has do not linger in the
  // golden one.
  if (const std::error_code error = platform::remove_tree(to)) {
    return failed(to, error);
  }
  std::error_code error;
  std::filesystem::create_directories(to, error);
  if (error) {
    return failed(to, error);
  }
  // The map's order puts "css" before "css/site.css", since a prefix sorts first, so a directory
  // exists before anything is written into it.
  for (const auto& [name, kind] : entries) {
    const std::filesystem::path target = under(to, name);
    if (kind == Kind::Directory) {
      std::filesystem::create_directories(target, error);
    } else if (kind == Kind::File) {
      const std::optional<std::string> bytes = read_bytes(under(from, name));
      if (!bytes) {
        return "cannot read " + platform::quoted_path(under(from, name));
      }
      // Redacted first, then converted, exactly as tree_differences treats the actual side. A tree
      // just written therefore compares equal to its source as long as the redacted text stays the
      // same.
      error = platform::write_file(target, compared_text(redactions.apply(*bytes), line_ends));
    } else {
      // A link or device is refused, as tree_differences would count it as a difference in every
      // later comparison anyway.
      return "cannot write the golden tree " + platform::quoted_path(to) + ": " + name +
             " is not a regular file or directory";
    }
    // One check for both branches: each sets `error` anew, and create_directories clears it on
    // success.
    if (error) {
      return failed(target, error);
    }
  }
  return std::nullopt;
}

// The differences of the tree at `dir` from the golden tree, one or more lines each; empty when
// there are none.
std::string tree_differences(const std::filesystem::path& dir,
                             const std::map<std::string, Kind>& actual,
                             const std::filesystem::path& golden,
                             const std::map<std::string, Kind>& expected,
                             const Redactions& redactions, LineEnds line_ends) {
  // The golden kind is first and the actual kind second. A name enters the map from at least one
  // side, so the two are never both empty.
  std::map<std::string, std::pair<std::optional<Kind>, std::optional<Kind>>> both;
  for (const auto& [name, kind] : expected) {
    both[name].first = kind;
  }
  for (const auto& [name, kind] : actual) {
    both[name].second = kind;
  }
  std::string out;
  for (const auto& [name, kinds] : both) {
    const auto [want, got] = kinds;
    // Presence is settled before the kinds are looked at, because the branches below dereference
    // both optionals.
    if (!got) {
      out.append("missing: ").append(name).append("\n");
    } else if (!want) {
      out.append("extra: ").append(name).append("\n");
    } else if (*want == Kind::Other || *got == Kind::Other) {
      // Holds even when both sides are Other: a link in each tree is still a difference, as its
      // content is not compared.
      out.append("not a regular file or directory: ").append(name).append("\n");
    } else if (*want != *got) {
      // The message names what the golden tree has: a golden directory that is now a file gives
      // "not a directory: ".
      out.append(*want == Kind::Directory ? "not a directory: " : "not a file: ")
          .append(name)
          .append("\n");
    } else if (*want == Kind::File) {
      const std::optional<std::string> golden_bytes = read_bytes(under(golden, name));
      const std::optional<std::string> bytes = read_bytes(under(dir, name));
      if (!golden_bytes || !bytes) {
        // Noted as a difference, and the loop goes on, so that one unreadable file does not hide
        // the other differences.
        out.append("cannot read: ").append(name).append("\n");
        continue;
      }
      // The golden bytes are not redacted, since they were written redacted; only the actual side
      // goes through `redactions`.
      const std::string wanted = compared_text(*golden_bytes, line_ends);
      const std::string text = compared_text(redactions.apply(*bytes), line_ends);
      if (wanted != text) {
        out.append("differs: ").append(name).append("\n").append(line_diff(wanted, text));
      }
    }
  }
  return out;
}

// Callers rely on this not returning: after `if (!bytes)` they dereference the optional with no
// else branch. One trailing line feed is dropped, because messages that close with a diff may end
// in one.
[[noreturn]] void fail(std::string message, std::source_location where) {
  if (message.ends_with('\n')) {
    message.pop_back();
  }
  runner::abort_test(std::move(message), where);
}

}  // namespace

void expect_exists(const std::filesystem::path& path, std::source_location where) {
  std::error_code error;
  // The status is that of the path itself, so a dangling link counts as existing. An error while
  // asking leaves a status that does not exist, and the expectation fails.
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) {
    fail("expected " + platform::quoted_path(path) + " to exist; nothing is there", where);
  }
}

void expect_absent(const std::filesystem::path& path, std::source_location where) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
  if (std::filesystem::exists(status)) {
    // A link is reported as "something", whatever it points to, because the status is not that of
    // its target.
    fail("expected nothing at " + platform::quoted_path(path) + "; there is " +
             (std::filesystem::is_directory(status)      ? "a directory"
              : std::filesystem::is_regular_file(status) ? "a file"
                                                         : "something"),
         where);
  }
}

void expect_file(const std::filesystem::path& path, std::string_view expected, LineEnds line_ends,
                 std::source_location where) {
  const std::optional<std::string> bytes = read_bytes(path);
  if (!bytes) {
    fail("cannot read the file " + platform::quoted_path(path), where);
  }
  const std::string actual = compared_text(*bytes, line_ends);
  // The expected text is converted as well, so a caller may write either CR LF or LF unless
  // `line_ends` is Exact.
  const std::string wanted = compared_text(expected, line_ends);
  if (actual != wanted) {
    fail("the file " + platform::quoted_path(path) +
             " is not the expected text (- expected, + actual):\n" + line_diff(wanted, actual),
         where);
  }
}

void expect_file_golden(const std::filesystem::path& path, const std::filesystem::path& golden,
                        const Redactions& redactions, LineEnds line_ends,
                        std::source_location where) {
  const std::optional<std::string> bytes = read_bytes(path);
  if (!bytes) {
    fail("cannot read the file " + platform::quoted_path(path), where);
  }
  // `where` goes into golden_path too, since a relative golden path is resolved beside the source
  // file of the test that called.
  if (std::optional<std::string> mismatch =
          golden_mismatch("the file " + platform::quoted_path(path), redactions.apply(*bytes),
                          golden_path(golden, where), line_ends)) {
    fail(std::move(*mismatch), where);
  }
}

void expect_tree_golden(const std::filesystem::path& dir, const std::filesystem::path& golden,
                        const Redactions& redactions, LineEnds line_ends,
                        std::source_location where) {
  const std::filesystem::path golden_root = golden_path(golden, where);
  const std::string name = platform::quoted_path(dir);
  const std::string golden_name = platform::quoted_path(golden_root);
  std::optional<std::map<std::string, Kind>> actual;
  std::optional<std::map<std::string, Kind>> expected;
  // Both trees are listed before the mode is looked at, so an unreadable directory in either one
  // fails the test in every mode.
  try {
    actual = tree_of(dir);
    expected = tree_of(golden_root);
  } catch (const std::filesystem::filesystem_error& error) {
    fail(
        "cannot read the tree " + name + " or the golden tree " + golden_name + ": " + error.what(),
        where);
  }
  // Must come before the overwrite branch: write_tree removes the golden tree first, and a tool
  // that produced no directory would otherwise cost the golden copy.
  if (!actual) {
    fail("the tree " + name + " is not a directory", where);
  }
  const GoldenMode mode = golden_mode();
  // Rewrites without comparing, so an equal golden tree is written again too.
  if (mode == GoldenMode::Overwrite) {
    if (std::optional<std::string> error =
            write_tree(dir, *actual, golden_root, redactions, line_ends)) {
      fail(std::move(*error), where);
    }
    return;
  }
  std::string differences;
  // With no golden tree `differences` stays empty, but the return sits inside this branch, so a
  // missing golden tree never passes.
  if (expected) {
    differences = tree_differences(dir, *actual, golden_root, *expected, redactions, line_ends);
    if (differences.empty()) {
      return;
    }
  }
  // Reached only when the golden tree is missing or differs, so a passing check writes no tree for
  // review. The actual tree is written before the failure that points to it.
  if (mode == GoldenMode::Review) {
    const std::filesystem::path fresh = review_path(golden_root);
    if (std::optional<std::string> error = write_tree(dir, *actual, fresh, redactions, line_ends)) {
      fail(std::move(*error), where);
    }
    const std::string review = "; review " + platform::quoted_path(fresh) + ", then rename it";
    if (!expected) {
      fail("the golden tree " + golden_name + " for " + name + " is missing" + review, where);
    }
    fail("the tree " + name + " differs from the golden tree " + golden_name +
             " (- golden, + actual" + review + "):\n" + differences,
         where);
  }
  // Neither update mode applies from here on, so nothing is written and the message carries a hint
  // instead.
  if (!expected) {
    fail("cannot read the golden tree " + golden_name + " for " + name + " (" + golden_hint(true) +
             ")",
         where);
  }
  fail("the tree " + name + " differs from the golden tree " + golden_name +
           " (- golden, + actual; " + golden_hint(false) + "):\n" + differences,
       where);
}

}  // namespace toolcheck
