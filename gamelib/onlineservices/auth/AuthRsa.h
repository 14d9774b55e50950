// RSA with PKCS #1 v1.5 padding as the authentication service uses it:
// encryption (block type 2) of the password under the service's key, and
// verification (block type 1, MD5 digest info) of its signatures.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace OnlineSvc {

// Padding bytes come from the system's random source.
bool AuthRsaEncrypt(const std::vector<uint8_t>& modulus, const std::vector<uint8_t>& exponent, const void* data,
                    size_t length, std::vector<uint8_t>* out);
bool AuthRsaVerifyMd5(const std::vector<uint8_t>& modulus, const std::vector<uint8_t>& exponent,
                      const uint8_t digest[16], const uint8_t* signature, size_t signatureLength);
// The block type 1 signature of an MD5 digest under a private key (the
// stand-in service signs with it; the client never does).
bool AuthRsaSignMd5(const std::vector<uint8_t>& modulus, const std::vector<uint8_t>& privateExponent,
                    const uint8_t digest[16], std::vector<uint8_t>* out);

bool AuthHexToBytes(const std::string& hex, std::vector<uint8_t>* out);
bool AuthServicePublicKey(std::vector<uint8_t>* modulus, std::vector<uint8_t>* exponent);

}  // namespace OnlineSvc
