// The list server's stream cipher: a keyed 256-card shuffle whose state
// moves with every byte and with the last plain and cipher bytes, so that
// the list stream deciphers only in order. The list server enciphers with
// Encrypt, the browser deciphers with Decrypt.
#pragma once
#include <cstddef>
#include <cstdint>

namespace OnlineSvc {

class SapphireCipher {
 public:
  // An empty key leaves the cipher keyed with the identity shuffle.
  void Init(const uint8_t* key, size_t length);
  uint8_t Encrypt(uint8_t b);
  uint8_t Decrypt(uint8_t b);
  void EncryptInPlace(uint8_t* data, size_t length) {
    for (size_t i = 0; i < length; ++i) data[i] = Encrypt(data[i]);
  }
  void DecryptInPlace(uint8_t* data, size_t length) {
    for (size_t i = 0; i < length; ++i) data[i] = Decrypt(data[i]);
  }

 private:
  uint8_t KeyRand(unsigned limit, const uint8_t* key, size_t length, uint8_t* rsum, size_t* keyPos);
  void Shuffle();

  uint8_t m_cards[256] = {};
  uint8_t m_rotor = 0, m_ratchet = 0, m_avalanche = 0, m_lastPlain = 0, m_lastCipher = 0;
};

}  // namespace OnlineSvc
