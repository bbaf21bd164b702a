#include "runner/cli/program_catalogue.hpp"
#include "runner/exec/test_registry.hpp"

// The catalogue a test program gets when it defines none: its marked tests. This file is an
// object of its own in a static library, so the linker takes it only when no object of the
// program already defines runner::program_catalogue(); a program that does overrides it.
runner::TestCatalogue runner::program_catalogue() { return runner::registered_catalogue(); }
