// The login certificate: a record signed by the authentication service that
// says who the player is and carries a per-login peer key pair. Peers send
// it to each other in its fixed 896-byte form; the private part never
// leaves the machine and is wiped when dropped.
//
// The service's certificate strings, in the order it returns and signs
// them: "profilenick" (up to 30 characters), "uniquenick" (up to 20) and
// "cdkeyhash" (up to 32, the lower-case hexadecimal MD5 of the game key).
//
// Serialised form (little-endian): 0 valid; 4 length, version, partner
// code, namespace id, user id, profile id, expire time; 32 profile nick
// [32]; 64 unique nick [32]; 96 key hash [64]; 160 modulus length; 164
// modulus [128]; 292 exponent length; 296 exponent [128]; 424 server data
// [128]; 552 signature [128]; 680-895 zero.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace OnlineSvc {

class SoapMessage;

constexpr size_t kAuthKeyBytes = 128;
constexpr size_t kAuthCertificateBytes = 896;

struct AuthCertificate {
  int32_t valid = 0;
  int32_t length = 0, version = 0, partnerCode = 0, namespaceId = 0, userId = 0, profileId = 0, expireTime = 0;
  char profileNick[31] = {};
  char uniqueNick[21] = {};
  char cdKeyHash[33] = {};
  uint8_t peerKeyModulus[kAuthKeyBytes] = {};
  uint32_t peerKeyModulusLength = 0;
  uint8_t peerKeyExponent[kAuthKeyBytes] = {};
  uint32_t peerKeyExponentLength = 0;
  uint8_t serverData[128] = {};
  uint8_t signature[128] = {};
};

struct AuthPrivateData {
  uint8_t peerKeyModulus[kAuthKeyBytes] = {};
  uint32_t peerKeyModulusLength = 0;
  uint8_t peerKeyPrivate[kAuthKeyBytes] = {};
  uint32_t peerKeyPrivateLength = 0;
  uint8_t keyDigest[16] = {};  // MD5 of the private exponent's bytes
  AuthPrivateData() = default;
  AuthPrivateData(const AuthPrivateData&) = default;
  AuthPrivateData& operator=(const AuthPrivateData&) = default;
  ~AuthPrivateData();
  void Wipe();
};

// The fixed form; false on a record whose lengths do not fit.
bool AuthSerializeCertificate(const AuthCertificate& cert, uint8_t out[kAuthCertificateBytes]);
// Reads the fixed form back, checking lengths and terminators; the valid
// flag is taken as sent, so a receiver checks the signature itself.
bool AuthDeserializeCertificate(const uint8_t* data, size_t length, AuthCertificate* cert);

// The signed digest: MD5 over the seven integers (4 bytes each,
// little-endian), the strings, the modulus and exponent bytes and the
// server data.
void AuthCertificateDigest(const AuthCertificate& cert, uint8_t out[16]);

// The service's public key (from the online settings).
bool AuthSetServicePublicKey(const std::string& modulusHex, const std::string& exponentHex);
bool AuthHasServicePublicKey();

// True when the signature matches the fields under the service's key.
bool authCheckCertificate(const AuthCertificate& cert);
// Writes the certificate as child elements into another service's request.
bool authWriteCertificate(SoapMessage* message, const char* prefix, const AuthCertificate& cert);

}  // namespace OnlineSvc
