/*
 * Turns a master server challenge into its proof text: QrChallengeProof enciphers a copy of the
 * challenge, pads it and encodes it.
 */
#include "gamelib/onlineservices/qr/QrCipher.h"

#include <cstring>
#include <vector>

#include "gamelib/onlineservices/util/OlsBase64.h"

namespace OnlineSvc {

bool QrChallengeEncipher(uint8_t* text, size_t length, const char* key) {
  // A null key counts as empty, and both leave here, before key[i % keyLength] could divide by
  // zero.
  const size_t keyLength = key ? std::strlen(key) : 0;
  if (keyLength == 0) return false;
  uint8_t state[256];
  for (int i = 0; i < 256; ++i) state[i] = static_cast<uint8_t>(i);
  uint8_t j = 0;
  for (int i = 0; i < 256; ++i) {
    j = static_cast<uint8_t>(j + static_cast<uint8_t>(key[i % keyLength]) + state[i]);
    std::swap(state[i], state[j]);
  }
  uint8_t i = 0;
  j = 0;
  for (size_t n = 0; n < length; ++n) {
    // Must run before the XOR overwrites text[n], because the index moves by the plaintext byte:
    // 0x41 advances i by 66.
    i = static_cast<uint8_t>(i + text[n] + 1);
    j = static_cast<uint8_t>(j + state[i]);
    std::swap(state[i], state[j]);
    text[n] ^= state[static_cast<uint8_t>(state[i] + state[j])];
  }
  return true;
}

std::string QrChallengeProof(const char* challenge, size_t length, const char* key) {
  std::vector<uint8_t> bytes(challenge, challenge + length);
  if (!QrChallengeEncipher(bytes.data(), bytes.size(), key)) return std::string();
  // Whole groups: the short last group is filled with zero bytes, so the
  // encoder never writes padding.
  while (bytes.size() % 3) bytes.push_back(0);
  return Base64Encode(bytes.data(), bytes.size(), 0);
}

}  // namespace OnlineSvc
