#include "gamelib/onlineservices/auth/AuthCertificate.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "gamelib/onlineservices/auth/AuthRsa.h"
#include "gamelib/onlineservices/http/SoapMessage.h"
#include "pl/crypto.h"

namespace OnlineSvc {
namespace {

std::mutex g_authKeyLock;
std::vector<uint8_t> g_authServiceModulus;
std::vector<uint8_t> g_authServiceExponent;

void AuthPut32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

uint32_t AuthGet32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

bool AuthCopyText(char* dst, size_t cap, const uint8_t* src, size_t field) {
  const void* nul = std::memchr(src, 0, field);
  if (!nul) return false;
  const size_t n = static_cast<const uint8_t*>(nul) - src;
  if (n >= cap) return false;
  std::memcpy(dst, src, n);
  std::memset(dst + n, 0, cap - n);
  return true;
}

}  // namespace

AuthPrivateData::~AuthPrivateData() { Wipe(); }
void AuthPrivateData::Wipe() { pl::SecureZero(this, sizeof(*this)); }

bool AuthSerializeCertificate(const AuthCertificate& c, uint8_t out[kAuthCertificateBytes]) {
  if (c.peerKeyModulusLength > kAuthKeyBytes || c.peerKeyExponentLength > kAuthKeyBytes) return false;
  std::memset(out, 0, kAuthCertificateBytes);
  AuthPut32(out, static_cast<uint32_t>(c.valid));
  const int32_t ints[7] = {c.length, c.version, c.partnerCode, c.namespaceId, c.userId, c.profileId, c.expireTime};
  for (int i = 0; i < 7; ++i) AuthPut32(out + 4 + 4 * i, static_cast<uint32_t>(ints[i]));
  std::memcpy(out + 32, c.profileNick, strnlen(c.profileNick, sizeof(c.profileNick) - 1));
  std::memcpy(out + 64, c.uniqueNick, strnlen(c.uniqueNick, sizeof(c.uniqueNick) - 1));
  std::memcpy(out + 96, c.cdKeyHash, strnlen(c.cdKeyHash, sizeof(c.cdKeyHash) - 1));
  AuthPut32(out + 160, c.peerKeyModulusLength);
  std::memcpy(out + 164, c.peerKeyModulus, c.peerKeyModulusLength);
  AuthPut32(out + 292, c.peerKeyExponentLength);
  std::memcpy(out + 296, c.peerKeyExponent, c.peerKeyExponentLength);
  std::memcpy(out + 424, c.serverData, 128);
  std::memcpy(out + 552, c.signature, 128);
  return true;
}

bool AuthDeserializeCertificate(const uint8_t* d, size_t length, AuthCertificate* c) {
  if (!d || length != kAuthCertificateBytes) return false;
  AuthCertificate r;
  r.valid = static_cast<int32_t>(AuthGet32(d));
  int32_t* ints[7] = {&r.length, &r.version, &r.partnerCode, &r.namespaceId, &r.userId, &r.profileId, &r.expireTime};
  for (int i = 0; i < 7; ++i) *ints[i] = static_cast<int32_t>(AuthGet32(d + 4 + 4 * i));
  if (!AuthCopyText(r.profileNick, sizeof(r.profileNick), d + 32, 32) ||
      !AuthCopyText(r.uniqueNick, sizeof(r.uniqueNick), d + 64, 32) ||
      !AuthCopyText(r.cdKeyHash, sizeof(r.cdKeyHash), d + 96, 64))
    return false;
  r.peerKeyModulusLength = AuthGet32(d + 160);
  r.peerKeyExponentLength = AuthGet32(d + 292);
  if (r.peerKeyModulusLength > kAuthKeyBytes || r.peerKeyExponentLength > kAuthKeyBytes) return false;
  std::memcpy(r.peerKeyModulus, d + 164, r.peerKeyModulusLength);
  std::memcpy(r.peerKeyExponent, d + 296, r.peerKeyExponentLength);
  std::memcpy(r.serverData, d + 424, 128);
  std::memcpy(r.signature, d + 552, 128);
  *c = r;
  return true;
}

void AuthCertificateDigest(const AuthCertificate& c, uint8_t out[16]) {
  std::vector<uint8_t> buf;
  const int32_t ints[7] = {c.length, c.version, c.partnerCode, c.namespaceId, c.userId, c.profileId, c.expireTime};
  for (int32_t v : ints) {
    uint8_t b[4];
    AuthPut32(b, static_cast<uint32_t>(v));
    buf.insert(buf.end(), b, b + 4);
  }
  for (const char* s : {c.profileNick, c.uniqueNick, c.cdKeyHash}) buf.insert(buf.end(), s, s + std::strlen(s));
  buf.insert(buf.end(), c.peerKeyModulus, c.peerKeyModulus + std::min<uint32_t>(c.peerKeyModulusLength, kAuthKeyBytes));
  buf.insert(buf.end(), c.peerKeyExponent,
             c.peerKeyExponent + std::min<uint32_t>(c.peerKeyExponentLength, kAuthKeyBytes));
  buf.insert(buf.end(), c.serverData, c.serverData + 128);
  pl::Md5(buf.data(), buf.size(), out);
}

bool AuthSetServicePublicKey(const std::string& modulusHex, const std::string& exponentHex) {
  std::vector<uint8_t> n, e;
  if (!AuthHexToBytes(modulusHex, &n) || !AuthHexToBytes(exponentHex, &e) || n.size() != kAuthKeyBytes || e.empty())
    return false;
  std::lock_guard<std::mutex> g(g_authKeyLock);
  g_authServiceModulus = n;
  g_authServiceExponent = e;
  return true;
}

bool AuthHasServicePublicKey() {
  std::lock_guard<std::mutex> g(g_authKeyLock);
  return !g_authServiceModulus.empty();
}

bool AuthServicePublicKey(std::vector<uint8_t>* n, std::vector<uint8_t>* e) {
  std::lock_guard<std::mutex> g(g_authKeyLock);
  *n = g_authServiceModulus;
  *e = g_authServiceExponent;
  return !n->empty();
}

bool authCheckCertificate(const AuthCertificate& c) {
  std::vector<uint8_t> n, e;
  if (!AuthServicePublicKey(&n, &e)) return false;
  uint8_t digest[16];
  AuthCertificateDigest(c, digest);
  return AuthRsaVerifyMd5(n, e, digest, c.signature, sizeof(c.signature));
}

bool authWriteCertificate(SoapMessage* m, const char* prefix, const AuthCertificate& c) {
  if (c.peerKeyModulusLength > kAuthKeyBytes || c.peerKeyExponentLength > kAuthKeyBytes) return false;
  return XmlWriteIntElement(m, prefix, "length", c.length) && XmlWriteIntElement(m, prefix, "version", c.version) &&
         XmlWriteIntElement(m, prefix, "partnercode", c.partnerCode) &&
         XmlWriteIntElement(m, prefix, "namespaceid", c.namespaceId) &&
         XmlWriteIntElement(m, prefix, "userid", c.userId) && XmlWriteIntElement(m, prefix, "profileid", c.profileId) &&
         XmlWriteIntElement(m, prefix, "expiretime", c.expireTime) &&
         XmlWriteTextElement(m, prefix, "profilenick", c.profileNick) &&
         XmlWriteTextElement(m, prefix, "uniquenick", c.uniqueNick) &&
         XmlWriteTextElement(m, prefix, "cdkeyhash", c.cdKeyHash) &&
         XmlWriteLargeIntElement(m, prefix, "peerkeymodulus", c.peerKeyModulus, c.peerKeyModulusLength) &&
         XmlWriteLargeIntElement(m, prefix, "peerkeyexponent", c.peerKeyExponent, c.peerKeyExponentLength) &&
         XmlWriteHexElement(m, prefix, "serverdata", c.serverData, 128) &&
         XmlWriteHexElement(m, prefix, "signature", c.signature, 128);
}

}  // namespace OnlineSvc
