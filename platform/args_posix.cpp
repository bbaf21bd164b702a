/*
 * Copies argv in order into owned strings, stopping at the first that is not UTF-8 and returning
 * its index instead of a partial list.
 */
#include "platform/args.hpp"
#include "platform/utf8.hpp"

namespace platform {

std::variant<std::vector<std::string>, InvalidArgument> process_arguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) {
    std::string argument(argv[i]);
    if (!is_valid_utf8(argument)) {
      return InvalidArgument{static_cast<std::size_t>(i)};
    }
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

}  // namespace platform
