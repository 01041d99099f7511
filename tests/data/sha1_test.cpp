#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/rom_image.h"

namespace {

std::string Sha1(const std::string& s) {
  char hex[41];
  QvSha1Hex(s.data(), s.size(), hex);
  return hex;
}

struct Sha1Case {
  const char* name;
  std::string message;
  const char* digest;
};

// The FIPS 180 example messages, and runs of 'a' on each side of the lengths
// where the padding needs a second final block (55 fits in one, 56 does not)
// or a block of its own (64). The run digests come from the system's sha1sum.
const Sha1Case kCases[] = {
    {"Empty", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {"Abc", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {"TwoBlock448Bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {"A55", std::string(55, 'a'), "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
    {"A56", std::string(56, 'a'), "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
    {"A63", std::string(63, 'a'), "03f09f5b158a7a8cdad920bddc29b81c18a551f5"},
    {"A64", std::string(64, 'a'), "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
    {"A65", std::string(65, 'a'), "11655326c708d70319be2610e8a57d9a5b959d3b"},
    {"A119", std::string(119, 'a'), "ee971065aaa017e0632a8ca6c77bb3bf8b1dfc56"},
    {"A120", std::string(120, 'a'), "f34c1488385346a55709ba056ddd08280dd4c6d6"},
    {"A128", std::string(128, 'a'), "ad5b3fdbcb526778c2839d2f151ea753995e26a0"},
    {"MillionA", std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
};

void PrintTo(const Sha1Case& c, std::ostream* os) { *os << c.name; }

class Sha1Vectors : public testing::TestWithParam<Sha1Case> {};

TEST_P(Sha1Vectors, MatchesTheReferenceDigest) { EXPECT_EQ(Sha1(GetParam().message), GetParam().digest); }

INSTANTIATE_TEST_SUITE_P(Sha1, Sha1Vectors, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Sha1Case>& i) { return std::string(i.param.name); });

TEST(Sha1, EveryByteValueCountsAcrossADumpSizedImage) {
  // Zeros alone would hide a message word read with the wrong byte order or a
  // sign-extended byte; 0..255 repeated touches every byte value.
  std::string bytes;
  for (int i = 0; i < 1024; i++) bytes += char(i & 0xFF);
  EXPECT_EQ(Sha1(bytes), "5b00669c480d5cffbdfa8bdba99561160f2d1b77");
  EXPECT_EQ(Sha1(std::string(4194304, '\0')), "2bccbd2f38f15c13eb7d5a89fd9d85f595e23bc3");
}

TEST(Sha1, TerminatesTheFortyDigits) {
  char hex[41];
  memset(hex, 'X', sizeof hex);
  QvSha1Hex("abc", 3, hex);
  EXPECT_EQ(hex[40], '\0');
  EXPECT_EQ(strlen(hex), 40u);
}

}  // namespace
