#include "toolcheck/case_catalogue.hpp"

#include <algorithm>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "platform/os_error.hpp"
#include "platform/os_string.hpp"
#include "runner/exec/thread_name.hpp"
#include "toolcheck/case_file.hpp"
#include "toolcheck/case_run.hpp"

namespace toolcheck {
namespace {

struct CaseFile {
  std::filesystem::path path;
  // The path as the test's source position and its failures show it.
  std::string shown;
  std::vector<Case> cases;
};

// Everything the catalogue's views point into. Built once and never destroyed: a test abandoned
// at the end of a run may still read its case.
struct CaseRegistry {
  CaseTools tools;
  std::deque<CaseFile> files;
  std::deque<std::string> names;
  std::vector<runner::TestEntry> entries;
  std::map<std::string, std::pair<const CaseFile*, const Case*>, std::less<>> by_name;
};

CaseRegistry* registry = nullptr;

// The runner names each test's thread after the test, which is how a body shared by every case
// knows its case.
runner::TestResult run_named_case() {
  const auto found = registry->by_name.find(runner::current_thread_name());
  if (found == registry->by_name.end()) {
    return "no case file case is named \"" + std::string(runner::current_thread_name()) +
           "\", the name of the thread that runs it";
  }
  const auto& [file, one] = found->second;
  run_case(*one, file->path, file->shown, registry->tools);
  return std::nullopt;
}

// `missing` is why a directory gave no files, when it did not.
void add_file(CaseRegistry& into, std::filesystem::path path, std::string relative,
              const std::string& shown_directory, const std::optional<std::string>& missing) {
  CaseFile& file = into.files.emplace_back();
  file.path = std::move(path);
  if (shown_directory.empty()) {
    file.shown = platform::os_string_of(file.path);
    std::replace(file.shown.begin(), file.shown.end(), '\\', '/');
  } else {
    file.shown = missing ? shown_directory : shown_directory + "/" + relative;
  }
  std::ifstream in(file.path, std::ios::binary);
  if (missing) {
    Case none;
    none.line = 1;
    none.error = CaseError{1, *missing};
    file.cases.push_back(std::move(none));
  } else if (in) {
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    file.cases = parse_case_file(text);
  } else {
    Case unreadable;
    unreadable.line = 1;
    unreadable.error =
        CaseError{1, "cannot read the case file " + platform::quoted_path(file.path)};
    file.cases.push_back(std::move(unreadable));
  }
  for (const Case& one : file.cases) {
    const std::string& name =
        into.names.emplace_back(one.name.empty() ? relative : relative + "::" + one.name);
    runner::TestEntry entry;
    entry.descriptor.name = name;
    entry.descriptor.source_path = file.shown;
    entry.descriptor.start_line = one.line;
    entry.descriptor.start_col = 1;
    entry.descriptor.end_line = one.steps.empty() ? one.line : one.steps.back().end_line;
    entry.descriptor.end_col = 1;
    entry.descriptor.kind = runner::TestKind::Integration;
    entry.test = &run_named_case;
    into.entries.push_back(entry);
    into.by_name.emplace(name, std::make_pair(&file, &one));
  }
}

}  // namespace

runner::TestCatalogue case_file_catalogue(const CaseFileSource& source,
                                          runner::TestCatalogue others) {
  const std::filesystem::path& directory = source.directory;
  if (registry != nullptr) {
    return registry->entries;
  }
  registry = new CaseRegistry();  // never deleted, see CaseRegistry
  registry->tools = source.tools;
  std::error_code error;
  std::vector<std::pair<std::string, std::filesystem::path>> found;
  for (auto it = std::filesystem::recursive_directory_iterator(directory, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file() && it->path().extension() == ".t") {
      std::string relative = platform::os_string_of(it->path().lexically_relative(directory));
      std::replace(relative.begin(), relative.end(), '\\', '/');
      found.emplace_back(std::move(relative), it->path());
    }
  }
  if (error) {
    // One test stands for the directory, so the run shows why its cases are missing.
    add_file(*registry, directory, platform::os_string_of(directory), source.shown_directory,
             "no directory of case files " + platform::quoted_path(directory) + ": " +
                 platform::debug_string(error));
    found.clear();
  }
  std::sort(found.begin(), found.end());
  for (auto& [relative, path] : found) {
    add_file(*registry, std::move(path), std::move(relative), source.shown_directory, std::nullopt);
  }
  registry->entries.insert(registry->entries.end(), others.begin(), others.end());
  std::sort(registry->entries.begin(), registry->entries.end(),
            [](const runner::TestEntry& a, const runner::TestEntry& b) {
              return a.descriptor.name < b.descriptor.name;
            });
  return registry->entries;
}

}  // namespace toolcheck
