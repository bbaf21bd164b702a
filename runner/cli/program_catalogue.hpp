#pragma once

#include "runner/exec/test_catalogue.hpp"

namespace runner {

// The catalogue of the test program that links runner_main_entry: by default its marked tests
// (runner::registered_catalogue(), default_catalogue.cpp); a program that needs another
// catalogue defines this function itself, and its definition is the one linked.
TestCatalogue program_catalogue();

}  // namespace runner
