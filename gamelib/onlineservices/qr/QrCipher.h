// The master server's challenge proof: the challenge text enciphered with
// the per-game secret key by a keyed byte-permutation cipher whose index
// advances by each plaintext byte plus one, then written in base64 (RFC
// 4648 alphabet) in whole groups of four characters, a short last group
// filled with zero bytes and no "=" padding. The stand-in master checks
// proofs with the same code.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace OnlineSvc {

// Enciphers text in place. An empty key changes nothing and answers false
// (the key's length is the schedule's divisor).
bool QrChallengeEncipher(uint8_t* text, size_t length, const char* key);
// The proof text for a challenge (empty when the key is empty).
std::string QrChallengeProof(const char* challenge, size_t length, const char* key);

}  // namespace OnlineSvc
