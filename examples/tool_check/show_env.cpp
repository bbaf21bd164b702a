// show_env: writes the names of the variables in its environment, sorted, one per line. Stands
// for an installed tool: it is built into a directory of its own, not beside the test program.
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <stdlib.h>
#define SHOW_ENV_ENVIRON _environ
#else
extern char** environ;
#define SHOW_ENV_ENVIRON environ
#endif

int main() {
  std::vector<std::string> names;
  for (char** entry = SHOW_ENV_ENVIRON; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string::size_type equals = text.find('=', 1);
    names.push_back(text.substr(0, equals));
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    std::cout << name << '\n';
  }
}
