#include "platform/scoped_env.hpp"

#include "platform/env.hpp"

namespace platform {

// Defined per platform: sets `name`, or removes it when `value` is empty.
void replace_env(const std::string& name, const std::optional<std::string>& value);

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value)
    : m_name(std::move(name)), m_previous(get_env(m_name)) {
  replace_env(m_name, value);
}

ScopedEnv::~ScopedEnv() { replace_env(m_name, m_previous); }

}  // namespace platform
