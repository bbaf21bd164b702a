#include "platform/env.hpp"

namespace platform {

EnvReader process_env() { return [](std::string_view name) { return get_env(name); }; }

}  // namespace platform
