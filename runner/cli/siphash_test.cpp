/*
 * Checks the hasher against a fixed table of SipHash-2-4 results, then checks that the hash
 * depends on the bytes alone and not on how they were divided into writes. The table is indexed by
 * message length, and both tests use the same key and the same counting bytes, so it serves both.
 * SipHasher13 runs the same code with other round counts.
 */
#include "runner/cli/siphash.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace runner {
namespace {

// SipHash-2-4 with key 00 01 .. 0f over the messages of length 0 to 63 whose bytes are
// 00 01 02 ..; computed by a separate implementation of the published algorithm, which also
// reproduces the worked example of the algorithm's description (length 15).
constexpr std::array<std::uint64_t, 64> reference_vectors{
    0x726fdb47dd0e0e31ULL, 0x74f839c593dc67fdULL, 0x0d6c8009d9a94f5aULL, 0x85676696d7fb7e2dULL,
    0xcf2794e0277187b7ULL, 0x18765564cd99a68dULL, 0xcbc9466e58fee3ceULL, 0xab0200f58b01d137ULL,
    0x93f5f5799a932462ULL, 0x9e0082df0ba9e4b0ULL, 0x7a5dbbc594ddb9f3ULL, 0xf4b32f46226bada7ULL,
    0x751e8fbc860ee5fbULL, 0x14ea5627c0843d90ULL, 0xf723ca908e7af2eeULL, 0xa129ca6149be45e5ULL,
    0x3f2acc7f57c29bdbULL, 0x699ae9f52cbe4794ULL, 0x4bc1b3f0968dd39cULL, 0xbb6dc91da77961bdULL,
    0xbed65cf21aa2ee98ULL, 0xd0f2cbb02e3b67c7ULL, 0x93536795e3a33e88ULL, 0xa80c038ccd5ccec8ULL,
    0xb8ad50c6f649af94ULL, 0xbce192de8a85b8eaULL, 0x17d835b85bbb15f3ULL, 0x2f2e6163076bcfadULL,
    0xde4daaaca71dc9a5ULL, 0xa6a2506687956571ULL, 0xad87a3535c49ef28ULL, 0x32d892fad841c342ULL,
    0x7127512f72f27cceULL, 0xa7f32346f95978e3ULL, 0x12e0b01abb051238ULL, 0x15e034d40fa197aeULL,
    0x314dffbe0815a3b4ULL, 0x027990f029623981ULL, 0xcadcd4e59ef40c4dULL, 0x9abfd8766a33735cULL,
    0x0e3ea96b5304a7d0ULL, 0xad0c42d6fc585992ULL, 0x187306c89bc215a9ULL, 0xd4a60abcf3792b95ULL,
    0xf935451de4f21df2ULL, 0xa9538f0419755787ULL, 0xdb9acddff56ca510ULL, 0xd06c98cd5c0975ebULL,
    0xe612a3cb9ecba951ULL, 0xc766e62cfcadaf96ULL, 0xee64435a9752fe72ULL, 0xa192d576b245165aULL,
    0x0a8787bf8ecb74b2ULL, 0x81b3e73d20b49b6fULL, 0x7fa8220ba3b2eceaULL, 0x245731c13ca42499ULL,
    0xb78dbfaf3a8d83bdULL, 0xea1ad565322a1a0bULL, 0x60e61c23a3795013ULL, 0x6606d7e446282b93ULL,
    0x6ca4ecb15c5f91e1ULL, 0x9f626da15c9625f3ULL, 0xe51b38608ef25f57ULL, 0x958a324ceb064572ULL,
};

// The key bytes 00 to 07 read as a little-endian word, so 00 is the lowest byte; key1 holds 08 to
// 0f in the same way.
constexpr std::uint64_t key0 = 0x0706050403020100ULL;
constexpr std::uint64_t key1 = 0x0f0e0d0c0b0a0908ULL;

// Builds the message the table is defined over: byte i has the value i.
std::vector<std::uint8_t> counting_bytes(std::size_t length) {
  std::vector<std::uint8_t> bytes(length);
  for (std::size_t i = 0; i < length; ++i) {
    bytes[i] = static_cast<std::uint8_t>(i);
  }
  return bytes;
}

// Lengths 0 to 63 meet each tail length from 0 to 7. Length 15, for example, compresses one full
// word and leaves 7 bytes, which finish() joins with the length in the top byte.
TEST(SipHash, ReferenceVectors) {
  // Anchors the table to its index, so a lost or added entry before this one shows up as such and
  // not as a hash error.
  EXPECT_EQ(reference_vectors[15], 0xa129ca6149be45e5ULL);
  for (std::size_t length = 0; length < reference_vectors.size(); ++length) {
    SCOPED_TRACE(length);
    // A new hasher for each length, since writes accumulate.
    SipHasher24 hasher(key0, key1);
    hasher.write(counting_bytes(length));
    EXPECT_EQ(hasher.finish(), reference_vectors[length]);
  }
}

TEST(SipHash, PiecewiseWritesEqualOneWrite) {
  const std::vector<std::uint8_t> bytes = counting_bytes(63);
  // Sizes around the 8-byte word: 7 and 9 make words straddle two writes, 8 keeps them aligned,
  // and 31 leaves a last piece of one byte.
  for (const std::size_t split : {1U, 7U, 8U, 9U, 31U}) {
    SCOPED_TRACE(split);
    SipHasher24 hasher(key0, key1);
    const std::span<const std::uint8_t> all(bytes);
    for (std::size_t at = 0; at < all.size(); at += split) {
      // The last piece may be short: in steps of 8, the 63 bytes end with a piece of 7.
      hasher.write(all.subspan(at, std::min(split, all.size() - at)));
    }
    EXPECT_EQ(hasher.finish(), reference_vectors[63]);
    // finish leaves the hasher usable.
    EXPECT_EQ(hasher.finish(), reference_vectors[63]);
  }
  SipHasher24 words(key0, key1);
  // Written least significant byte first, the two key words are the bytes 00 to 0f, which is the
  // table's message of length 16.
  words.write_u64(key0);
  words.write_u64(key1);
  EXPECT_EQ(words.finish(), reference_vectors[16]);
}

}  // namespace
}  // namespace runner
