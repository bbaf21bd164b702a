#pragma once

#include "runner/exec/test_catalogue.hpp"

namespace runner {

// The catalogue of the test program that links runner_main_entry; the program defines it
// (usually as runner::registered_catalogue() over its marked tests).
TestCatalogue program_catalogue();

}  // namespace runner
