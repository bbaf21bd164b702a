/*
 * Runs the linked test catalogue and returns its result through platform::leave_main.
 */
#include "platform/process_end.hpp"
#include "runner/cli/program_catalogue.hpp"
#include "runner/cli/runner_main.hpp"

int main(int argc, char** argv) {
  return platform::leave_main(runner::runner_main(runner::program_catalogue(), argc, argv));
}
