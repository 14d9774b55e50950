/*
 * Builds PKCS #1 v1.5 blocks as long as the modulus and leaves the arithmetic to pl::BigModPow.
 * Signing and verifying share one block builder: a signature is checked by rebuilding the expected
 * block and comparing it whole, so the recovered padding is never parsed. No state is kept between
 * calls, and failure is reported by returning false.
 */
#include "gamelib/onlineservices/auth/AuthRsa.h"

#include <cstring>

#include "pl/crypto.h"
#include "pl/random.h"

namespace OnlineSvc {
namespace {

const uint8_t kAuthMd5DigestInfo[] = {0x30, 0x20, 0x30, 0x0c, 0x06, 0x08, 0x2a, 0x86, 0x48,
                                      0x86, 0xf7, 0x0d, 0x02, 0x05, 0x05, 0x00, 0x04, 0x10};

// The layout is 00 01, a run of FF, 00, the 18-byte digest info and the 16 digest bytes. With k =
// 128, t is 34, so the separator lands at index 93 and FF fills 2 to 92.
std::vector<uint8_t> AuthType1Block(size_t k, const uint8_t digest[16]) {
  std::vector<uint8_t> em(k, 0xFF);
  em[0] = 0x00;
  em[1] = 0x01;
  const size_t t = sizeof(kAuthMd5DigestInfo) + 16;
  em[k - t - 1] = 0x00;
  std::memcpy(&em[k - t], kAuthMd5DigestInfo, sizeof(kAuthMd5DigestInfo));
  std::memcpy(&em[k - 16], digest, 16);
  return em;
}

}  // namespace

bool AuthHexToBytes(const std::string& hex, std::vector<uint8_t>* out) {
  out->clear();
  std::string h = hex;
  // An odd digit count gets a leading zero, so "abc" reads as 0A BC.
  if (h.size() % 2) h.insert(h.begin(), '0');
  for (size_t i = 0; i < h.size(); i += 2) {
    int v = 0;
    for (int k = 0; k < 2; ++k) {
      const char c = h[i + k];
      const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      // Bytes decoded before the bad digit stay in out, so callers must go by the return value.
      if (d < 0) return false;
      v = v * 16 + d;
    }
    out->push_back(static_cast<uint8_t>(v));
  }
  return !out->empty();
}

bool AuthRsaEncrypt(const std::vector<uint8_t>& n, const std::vector<uint8_t>& e, const void* data, size_t length,
                    std::vector<uint8_t>* out) {
  const size_t k = n.size();
  // Three fixed bytes and at least eight of padding make 11, so a 128-byte modulus takes up to 117
  // bytes of data.
  if (k < 11 || length > k - 11) return false;
  std::vector<uint8_t> em(k, 0);
  em[1] = 0x02;
  // For k = 128 and 10 bytes of data, ps is 115: padding fills 2 to 116, index 117 keeps its zero
  // as the separator, and the data starts at 118.
  const size_t ps = k - 3 - length;
  if (!pl::RandomBytes(&em[2], ps)) return false;
  // The first zero after the type byte marks the end of the padding, so a zero inside it would cut
  // the data at the wrong place.
  for (size_t i = 2; i < 2 + ps; ++i)
    while (em[i] == 0) pl::RandomBytes(&em[i], 1);  // padding bytes are 1 to 255
  std::memcpy(&em[k - length], data, length);
  const bool ok = pl::BigModPow(em, e, n, out);
  // The block holds the plain data, so it is wiped whether or not the arithmetic worked.
  pl::SecureZero(em.data(), em.size());
  return ok;
}

bool AuthRsaVerifyMd5(const std::vector<uint8_t>& n, const std::vector<uint8_t>& e, const uint8_t digest[16],
                      const uint8_t* sig, size_t sigLength) {
  if (n.empty() || sigLength != n.size()) return false;
  std::vector<uint8_t> m;
  if (!pl::BigModPow(std::vector<uint8_t>(sig, sig + sigLength), e, n, &m)) return false;
  return m == AuthType1Block(n.size(), digest);
}

bool AuthRsaSignMd5(const std::vector<uint8_t>& n, const std::vector<uint8_t>& d, const uint8_t digest[16],
                    std::vector<uint8_t>* out) {
  // The smallest modulus accepted is 45 bytes, which leaves eight FF bytes in the block.
  if (n.size() < 16 + sizeof(kAuthMd5DigestInfo) + 11) return false;
  return pl::BigModPow(AuthType1Block(n.size(), digest), d, n, out);
}

}  // namespace OnlineSvc
