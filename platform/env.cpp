/*
 * Reads the environment entries into a map once and answers lookups from that map. Names pass
 * through env_name_key both when stored and when looked up, so the two sides agree; text, is_set
 * and the reader all build on lossless.
 */
#include "platform/env.hpp"

#include "platform/utf8.hpp"

namespace platform {

EnvSnapshot EnvSnapshot::take() { return EnvSnapshot(environment_entries()); }

EnvSnapshot::EnvSnapshot(const std::vector<std::pair<std::string, std::string>>& entries) {
  for (const auto& [name, value] : entries) {
    // try_emplace leaves a key that is already there alone, which makes the first entry win.
    m_values.try_emplace(env_name_key(name), value);
  }
}

std::optional<std::string_view> EnvSnapshot::lossless(std::string_view name) const {
  const auto found = m_values.find(env_name_key(name));
  if (found == m_values.end()) {
    return std::nullopt;
  }
  // Points into the map's own string, so it must not outlive the snapshot.
  return std::string_view(found->second);
}

std::optional<std::string> EnvSnapshot::text(std::string_view name) const {
  // Lone surrogates in a Windows value are encoded ED A0..BF, which strict UTF-8 refuses.
  const std::optional<std::string_view> value = lossless(name);
  if (!value || !is_valid_utf8(*value)) {
    return std::nullopt;
  }
  return std::string(*value);
}

bool EnvSnapshot::is_set(std::string_view name) const { return lossless(name).has_value(); }

EnvReader EnvSnapshot::reader() const {
  return [this](std::string_view name) { return text(name); };
}

}  // namespace platform
