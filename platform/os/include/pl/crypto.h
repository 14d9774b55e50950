// Digests and big-number arithmetic for the online services, over the
// system's crypto library. Padding and message layouts stay with the
// callers: this is only MD5, the modular power RSA is made of, and the
// making of RSA keys.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>
#include "pl/export.h"

namespace pl {

// MD5 (RFC 1321) of the bytes into out[16].
PL_API void Md5(const void* data, size_t length, uint8_t out[16]);

// base^exponent mod modulus over big-endian magnitudes; the result is
// left-padded with zeros to the modulus's length. False on a zero or even
// length modulus, a base not below the modulus, or no memory.
PL_API bool BigModPow(const std::vector<uint8_t>& base, const std::vector<uint8_t>& exponent,
                      const std::vector<uint8_t>& modulus, std::vector<uint8_t>* out);

// A new RSA key of the given size with public exponent 65537: modulus,
// public and private exponents as big-endian magnitudes.
PL_API bool RsaGenerateKey(int bits, std::vector<uint8_t>* modulus, std::vector<uint8_t>* publicExponent,
                           std::vector<uint8_t>* privateExponent);

// Wipes memory that held a secret, in a way the compiler keeps.
PL_API void SecureZero(void* data, size_t length);

}  // namespace pl
