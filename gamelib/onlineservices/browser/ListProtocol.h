// Fixed values of the server-list protocol that the browser and the list
// server must share: the masks of the clear-text cipher header, the rule
// the client challenge's characters follow, and how the cipher key is made
// from the challenge and the server's random data.
#pragma once
#include <cstddef>
#include <cstdint>

namespace OnlineSvc {

constexpr uint16_t kListServerPort = 28910;
constexpr size_t kListBufferSize = 4096;
// The header's first byte XOR this gives the length of the flags block; the
// byte after the block XOR the second gives the length of the random data.
constexpr uint8_t kListHeaderBlockMask = 0xEC;
constexpr uint8_t kListHeaderRandomMask = 0xEA;

enum ListRequestOption : uint32_t {
  kListOptionNoServers = 0x02,
  kListOptionAlternateSource = 0x08,
  kListOptionLimitResults = 0x80,
};

enum ListServerFlag : uint8_t {
  kSbDirectlyQueryable = 0x01,
  kSbPrivateAddress = 0x02,
  kSbIcmpAddress = 0x08,
  kSbNonStandardPort = 0x10,
  kSbNonStandardPrivatePort = 0x20,
  kSbHasKeys = 0x40,
  kSbHasFullRules = 0x80,
};

enum ListPushType : uint8_t {
  kListPushKeyList = 1,
  kListPushServer = 2,
  kListPushKeepAlive = 3,
  kListPushRemoved = 4,
  kListPushMapCycle = 5,
};

// The client's challenge: every character after the first has its lowest
// bit equal to (previous ^ position ^ first) & 1.
inline uint8_t ListChallengeParity(uint8_t previous, size_t position, uint8_t first) {
  return static_cast<uint8_t>((previous ^ position ^ first) & 1u);
}
inline bool ListChallengeValid(const uint8_t challenge[8]) {
  for (size_t i = 0; i < 8; ++i) {
    if (challenge[i] < 33 || challenge[i] > 126) return false;
    if (i > 0 && (challenge[i] & 1u) != ListChallengeParity(challenge[i - 1], i, challenge[0])) return false;
  }
  return true;
}
// The cipher key: the challenge changed by the server's random data.
inline void ListMakeCipherKey(uint8_t key[8], const uint8_t challenge[8], const uint8_t* random, size_t randomLength,
                              const char* secret, size_t secretLength) {
  for (size_t i = 0; i < 8; ++i) key[i] = challenge[i];
  if (secretLength == 0) return;
  for (size_t i = 0; i < randomLength; ++i)
    key[(i * static_cast<uint8_t>(secret[i % secretLength])) % 8] ^= static_cast<uint8_t>(key[i % 8] ^ random[i]);
}

}  // namespace OnlineSvc
