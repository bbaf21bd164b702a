#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace runner {

// The SipHash-c-d keyed hash with `C` compression and `D` finalisation rounds, fed
// incrementally. SipHasher<2, 4> is the reference instance; the shuffle uses SipHasher<1, 3>.
template <int C, int D>
class SipHasher {
 public:
  explicit SipHasher(std::uint64_t k0 = 0, std::uint64_t k1 = 0)
      : m_v0(k0 ^ 0x736f6d6570736575ULL),
        m_v1(k1 ^ 0x646f72616e646f6dULL),
        m_v2(k0 ^ 0x6c7967656e657261ULL),
        m_v3(k1 ^ 0x7465646279746573ULL) {}

  void write(std::span<const std::uint8_t> bytes) {
    for (std::uint8_t byte : bytes) {
      m_tail |= std::uint64_t{byte} << (8 * m_tail_len);
      ++m_length;
      if (++m_tail_len == 8) {
        compress(m_tail);
        m_tail = 0;
        m_tail_len = 0;
      }
    }
  }

  void write(std::string_view text) {
    write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }

  // Writes `value` as 8 bytes, least significant first.
  void write_u64(std::uint64_t value) {
    std::uint8_t bytes[8];
    for (std::size_t i = 0; i < 8; ++i) {
      bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    write(bytes);
  }

  // The 64-bit hash of everything written so far; the hasher itself is unchanged.
  std::uint64_t finish() const {
    SipHasher copy = *this;
    const std::uint64_t last = copy.m_tail | (std::uint64_t{copy.m_length & 0xff} << 56);
    copy.compress(last);
    copy.m_v2 ^= 0xff;
    for (int i = 0; i < D; ++i) {
      copy.round();
    }
    return copy.m_v0 ^ copy.m_v1 ^ copy.m_v2 ^ copy.m_v3;
  }

 private:
  void compress(std::uint64_t m) {
    m_v3 ^= m;
    for (int i = 0; i < C; ++i) {
      round();
    }
    m_v0 ^= m;
  }

  void round() {
    m_v0 += m_v1;
    m_v1 = std::rotl(m_v1, 13);
    m_v1 ^= m_v0;
    m_v0 = std::rotl(m_v0, 32);
    m_v2 += m_v3;
    m_v3 = std::rotl(m_v3, 16);
    m_v3 ^= m_v2;
    m_v0 += m_v3;
    m_v3 = std::rotl(m_v3, 21);
    m_v3 ^= m_v0;
    m_v2 += m_v1;
    m_v1 = std::rotl(m_v1, 17);
    m_v1 ^= m_v2;
    m_v2 = std::rotl(m_v2, 32);
  }

  std::uint64_t m_v0;
  std::uint64_t m_v1;
  std::uint64_t m_v2;
  std::uint64_t m_v3;
  std::uint64_t m_tail = 0;
  std::size_t m_tail_len = 0;
  std::uint64_t m_length = 0;
};

using SipHasher13 = SipHasher<1, 3>;
using SipHasher24 = SipHasher<2, 4>;

}  // namespace runner
