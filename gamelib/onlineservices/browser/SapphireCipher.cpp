/*
 * Turns a key into a shuffled deck of 256 cards and draws from it a masking byte for each data
 * byte. Init must come first; Encrypt and Decrypt then move the deck with Shuffle and record the
 * plain and cipher bytes, which steer the next move.
 */
#include "gamelib/onlineservices/browser/SapphireCipher.h"

#include <utility>

namespace OnlineSvc {

// Draws a number from 0 to limit by masking the running key sum and drawing again when it is too
// high: limit 5 gives mask 7, so 6 and 7 are rejected. From the twelfth try the remainder is
// taken, which ends the loop.
uint8_t SapphireCipher::KeyRand(unsigned limit, const uint8_t* key, size_t length, uint8_t* rsum, size_t* keyPos) {
  if (limit == 0) return 0;
  unsigned mask = 1;
  while (mask < limit) mask = (mask << 1) + 1;
  unsigned u;
  int tries = 0;
  do {
    *rsum = static_cast<uint8_t>(m_cards[*rsum] + key[(*keyPos)++]);
    if (*keyPos >= length) {
      *keyPos = 0;
      *rsum = static_cast<uint8_t>(*rsum + length);
    }
    u = mask & *rsum;
    if (++tries > 11) u %= limit;
  } while (u > limit);
  return static_cast<uint8_t>(u);
}

void SapphireCipher::Init(const uint8_t* key, size_t length) {
  for (int i = 0; i < 256; ++i) m_cards[i] = static_cast<uint8_t>(i);
  uint8_t rsum = 0;
  size_t keyPos = 0;
  if (key && length) {
    for (int i = 255; i >= 0; --i) {
      const uint8_t swap = KeyRand(static_cast<unsigned>(i), key, length, &rsum, &keyPos);
      std::swap(m_cards[i], m_cards[swap]);
    }
  }
  m_rotor = m_cards[1];
  m_ratchet = m_cards[3];
  m_avalanche = m_cards[5];
  m_lastPlain = m_cards[7];
  m_lastCipher = m_cards[rsum];
}

void SapphireCipher::Shuffle() {
  m_ratchet = static_cast<uint8_t>(m_ratchet + m_cards[m_rotor++]);
  const uint8_t swapTemp = m_cards[m_lastCipher];
  m_cards[m_lastCipher] = m_cards[m_ratchet];
  m_cards[m_ratchet] = m_cards[m_lastPlain];
  m_cards[m_lastPlain] = m_cards[m_rotor];
  m_cards[m_rotor] = swapTemp;
  m_avalanche = static_cast<uint8_t>(m_avalanche + m_cards[swapTemp]);
}

uint8_t SapphireCipher::Encrypt(uint8_t b) {
  Shuffle();
  m_lastCipher = static_cast<uint8_t>(
      b ^ m_cards[static_cast<uint8_t>(m_cards[m_avalanche] + m_cards[m_rotor])] ^
      m_cards[m_cards[static_cast<uint8_t>(m_cards[m_lastPlain] + m_cards[m_lastCipher] + m_cards[m_ratchet])]]);
  m_lastPlain = b;
  return m_lastCipher;
}

uint8_t SapphireCipher::Decrypt(uint8_t b) {
  Shuffle();
  m_lastPlain = static_cast<uint8_t>(
      b ^ m_cards[static_cast<uint8_t>(m_cards[m_avalanche] + m_cards[m_rotor])] ^
      m_cards[m_cards[static_cast<uint8_t>(m_cards[m_lastPlain] + m_cards[m_lastCipher] + m_cards[m_ratchet])]]);
  // The same pair is stored as in Encrypt, so both ends keep equal decks.
  m_lastCipher = b;
  return m_lastPlain;
}

}  // namespace OnlineSvc
