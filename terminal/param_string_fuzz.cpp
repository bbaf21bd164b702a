// Arbitrary capability strings with arbitrary parameters. The expander must never read out of
// bounds, never loop without end (the fuzzer's -timeout stops it) and keep its result within the
// documented 64 KiB. The same static variables serve two expansions, as they do on a terminal.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/param_string.hpp"

namespace {

constexpr std::size_t max_result = 64 * 1024;

void check_result(const std::optional<std::string>& result) {
  if (result && result->size() > max_result) {
    std::fprintf(stderr, "fuzz_param_string: result of %zu bytes\n", result->size());
    std::abort();
  }
}

}  // namespace

// Input layout: a parameter count (byte mod 10), then per parameter a tag byte, odd for a
// string of (tag >> 1) % 17 bytes, even for a little-endian 32-bit number; the rest is the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto take = [&input](std::size_t count) {
    const std::string_view taken = input.substr(0, count);
    input.remove_prefix(taken.size());
    return taken;
  };
  std::vector<terminal::ParamValue> params;
  const std::string_view count = take(1);
  for (std::size_t i = 0; !count.empty() && i < static_cast<unsigned char>(count[0]) % 10u; ++i) {
    const std::string_view tag = take(1);
    if (tag.empty()) {
      break;
    }
    const auto tag_value = static_cast<unsigned char>(tag[0]);
    if (tag_value % 2 == 1) {
      params.emplace_back(std::string(take((tag_value >> 1) % 17u)));
    } else {
      std::uint32_t number = 0;
      const std::string_view bytes = take(4);
      for (std::size_t k = bytes.size(); k-- > 0;) {
        number = (number << 8) | static_cast<unsigned char>(bytes[k]);
      }
      params.emplace_back(static_cast<std::int32_t>(number));
    }
  }
  terminal::StaticVariables statics;
  check_result(terminal::expand_param_string(input, params, statics));
  check_result(terminal::expand_param_string(input, params, statics));
  return 0;
}
