/*
 * Swaps an environment variable for the lifetime of an object; overlapping scopes on one name must
 * end in reverse order.
 */
#include "testing/scoped_env.hpp"

#include <utility>

#include "platform/env.hpp"

namespace test_support {

// The old value is looked up through m_name because name has already been moved from.
ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value)
    : m_name(std::move(name)), m_previous(platform::get_env(m_name)) {
  platform::set_env(m_name, value);
}

ScopedEnv::~ScopedEnv() { platform::set_env(m_name, m_previous); }

}  // namespace test_support
