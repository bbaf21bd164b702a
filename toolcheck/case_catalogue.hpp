#pragma once

#include <filesystem>
#include <string>

#include "runner/exec/test_catalogue.hpp"
#include "toolcheck/case_run.hpp"

namespace toolcheck {

// A test program's catalogue with the cases of the case files under `source.directory` (every file
// whose name ends in ".t", in subdirectories too), each a test named "<file>::<case>" (the file's
// path from `directory`, with '/'; a file without "= name" headers is one test named "<file>"),
// at the case's line of the file; plus `others` (as runner::registered_catalogue()), sorted by
// name. A file that cannot be read, or a directory that is not there, is one failing test. A
// step's tool is found as run_case finds it, `source.tools` naming the paths of this build's
// tools.
//
// Read on the first call, which must come from the main thread before the run starts (a program's
// runner::program_catalogue()); later calls return the same catalogue, whatever they are given.
// The tests' bodies find their case by the running test's name.
struct CaseFileSource {
  std::filesystem::path directory;
  // How source positions and failures name the directory (UTF-8, '/' between parts): its path
  // from the project's root, as the compiler records a C++ test's; empty for `directory` itself.
  std::string shown_directory;
  CaseTools tools;
};
runner::TestCatalogue case_file_catalogue(const CaseFileSource& source,
                                          runner::TestCatalogue others = {});

}  // namespace toolcheck
