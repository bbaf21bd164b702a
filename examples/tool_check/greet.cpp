// greet: writes a greeting for each name, given as arguments, read from a file (--from FILE) or,
// with neither, one per line of standard input; to standard output, or into a file (--save FILE).
//
//   greet [--shout] [--from FILE] [--save FILE] [NAME...]
//
// The greeting is $GREETING, else the first line of $HOME/.greeting, else "Hello". Exit status:
// 0; 1 when FILE cannot be read or written; 2 for an unknown option, with the usage on standard
// error.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr const char* usage = "usage: greet [--shout] [--from FILE] [--save FILE] [NAME...]\n";

std::string greeting() {
  if (const char* set = std::getenv("GREETING"); set != nullptr && *set != '\0') {
    return set;
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    std::ifstream file(std::string(home) + "/.greeting");
    std::string line;
    if (std::getline(file, line) && !line.empty()) {
      return line;
    }
  }
  return "Hello";
}

void read_names(std::istream& in, std::vector<std::string>& names) {
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    if (!line.empty()) {
      names.push_back(line);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool shout = false;
  const char* from = nullptr;
  const char* save = nullptr;
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--shout") {
      shout = true;
    } else if (arg == "--from" && i + 1 < argc) {
      from = argv[++i];
    } else if (arg == "--save" && i + 1 < argc) {
      save = argv[++i];
    } else if (arg.rfind("--", 0) == 0) {
      std::cerr << "greet: unknown option '" << arg << "'\n" << usage;
      return 2;
    } else {
      names.push_back(arg);
    }
  }
  if (from != nullptr) {
    std::ifstream file(from);
    if (!file) {
      std::cerr << "greet: cannot read " << from << "\n";
      return 1;
    }
    read_names(file, names);
  } else if (names.empty()) {
    read_names(std::cin, names);
  }

  std::ofstream saved;
  if (save != nullptr) {
    saved.open(save);
    if (!saved) {
      std::cerr << "greet: cannot write " << save << "\n";
      return 1;
    }
  }
  std::ostream& out = save != nullptr ? saved : std::cout;
  const std::string hello = greeting();
  for (const std::string& name : names) {
    std::string line = hello + ", " + name + "!";
    if (shout) {
      std::transform(line.begin(), line.end(), line.begin(),
                     [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    }
    out << line << '\n';
  }
  return 0;
}
