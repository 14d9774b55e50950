// Digests, modular powers, RSA keys and the random source.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pl/crypto.h"
#include "pl/random.h"

namespace {

// Checks digests against known answers, modular powers against a small worked case and an RSA
// round trip, and the random source by comparing two draws. Numbers are passed as byte vectors,
// most significant byte first.
std::string Hex(const uint8_t* p, size_t n) {
  static const char k[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) s += k[p[i] >> 4], s += k[p[i] & 15];
  return s;
}

TEST(Crypto, Md5KnownAnswers) {
  struct Case {
    const char* in;
    const char* digest;
  } cases[] = {{"", "d41d8cd98f00b204e9800998ecf8427e"},
               {"abc", "900150983cd24fb0d6963f7d28e17f72"},
               {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"}};
  for (const Case& c : cases) {
    uint8_t d[16];
    pl::Md5(c.in, std::strlen(c.in), d);
    EXPECT_EQ(Hex(d, 16), c.digest);
  }
}

TEST(Crypto, ModPowAndKeysInvertEachOther) {
  std::vector<uint8_t> r;
  ASSERT_TRUE(pl::BigModPow({4}, {13}, {0x01, 0xF1}, &r));  // 4^13 mod 497 = 445
  EXPECT_EQ(r, (std::vector<uint8_t>{0x01, 0xBD}));
  // The base is 512 and the modulus 497, so the call must refuse rather than reduce the base.
  EXPECT_FALSE(pl::BigModPow({0x02, 0x00}, {3}, {0x01, 0xF1}, &r)) << "base not below the modulus";
  EXPECT_FALSE(pl::BigModPow({1}, {3}, {}, &r));
  std::vector<uint8_t> n, e, d;
  ASSERT_TRUE(pl::RsaGenerateKey(1024, &n, &e, &d));
  EXPECT_EQ(n.size(), 128u);
  // These bytes are the exponent 65537.
  EXPECT_EQ(e, (std::vector<uint8_t>{1, 0, 1}));
  std::vector<uint8_t> msg(128, 0x5A);
  // A zero top byte keeps the message below the 1024-bit modulus, which BigModPow requires of its
  // base.
  msg[0] = 0;
  std::vector<uint8_t> c, back;
  ASSERT_TRUE(pl::BigModPow(msg, e, n, &c));
  ASSERT_TRUE(pl::BigModPow(c, d, n, &back));
  EXPECT_EQ(back, msg);
}

TEST(Random, FillsAndDiffers) {
  uint8_t a[32] = {}, b[32] = {};
  ASSERT_TRUE(pl::RandomBytes(a, sizeof(a)));
  ASSERT_TRUE(pl::RandomBytes(b, sizeof(b)));
  EXPECT_NE(std::memcmp(a, b, sizeof(a)), 0);
}

}  // namespace
