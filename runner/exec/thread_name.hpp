#pragma once

#include <string_view>

namespace runner {

// Gives the calling thread the name the runner shows for it (abort reports): "main" for the
// coordinating thread, the test's full name for a worker. The OS name may be shorter. `name`
// must outlive the thread's use of it (test names and literals have static storage).
void set_thread_name(std::string_view name);

// The calling thread's runner name, or "<unnamed>" when it has none.
std::string_view current_thread_name();

}  // namespace runner
