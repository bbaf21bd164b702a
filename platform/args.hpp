#pragma once

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

namespace platform {

// The position of the first process argument that is not valid Unicode.
struct InvalidArgument {
  std::size_t index = 0;
};

// The process's arguments as UTF-8, the program path first. On Windows they come from the wide
// command line (argc/argv are ignored); on POSIX from argv, each of which must be valid UTF-8.
std::variant<std::vector<std::string>, InvalidArgument> process_arguments(int argc, char** argv);

}  // namespace platform
