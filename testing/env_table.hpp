#pragma once

#include <map>
#include <string>

#include "platform/env.hpp"

namespace test_support {

// A fixed environment for code that reads it through an EnvReader; the reader keeps a copy.
using EnvTable = std::map<std::string, std::string, std::less<>>;
platform::EnvReader env_table(EnvTable table);

}  // namespace test_support
