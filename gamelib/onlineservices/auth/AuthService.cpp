/*
 * Starts a login request over SOAP and turns its answer into a certificate with matching private
 * data. authLoginProfile checks the arguments, encrypts the password and sends an AuthLoginRequest
 * along as the call's user pointer; AuthOnResponse gets it back, reads the answer, reports it and
 * frees the message and the request. The service URL is shared state behind a mutex. Before a
 * login can start, that URL must be set and the availability check must have ended as available.
 */
#include "gamelib/onlineservices/auth/AuthService.h"

#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "gamelib/onlineservices/auth/AuthRsa.h"
#include "gamelib/onlineservices/availability/Availability.h"
#include "gamelib/onlineservices/http/SoapAnswer.h"
#include "gamelib/onlineservices/http/SoapCall.h"
#include "gamelib/onlineservices/http/SoapMessage.h"
#include "pl/crypto.h"

namespace OnlineSvc {
namespace {

const char kAuthNsPrefix[] = "ns1";
const char kAuthNsUri[] = "urn:qrb09:online:auth";
const char kAuthAction[] = "SOAPAction: \"urn:qrb09:online:auth#LoginProfile\"";

// Guards g_authUrl. Readers get a copy, so the lock is not held while a request is built.
std::mutex g_authUrlLock;
std::string g_authUrl;

// Lives on the heap for the length of one request. authLoginProfile owns it until the SOAP call
// has started, then AuthOnRequest's counterpart AuthOnResponse deletes it.
struct AuthLoginRequest {
  SoapMessage* message = nullptr;
  AuthLoginCallback callback = nullptr;
  void* user = nullptr;
};

bool AuthReadText(SoapAnswer* a, const char* name, char* out, size_t cap) {
  std::string s;
  // The limit of cap - 1 leaves the last byte of out for the terminator, which the memset
  // supplies.
  if (!a->ReadString(name, &s, cap - 1)) return false;
  std::memset(out, 0, cap);
  std::memcpy(out, s.data(), s.size());
  return std::strlen(out) == s.size();  // no zero inside
}

void AuthOnResponse(int result, const SoapMessage*, SoapAnswer* answer, void* user) {
  auto* req = static_cast<AuthLoginRequest*>(user);
  auto* out = new (std::nothrow) AuthLoginResult;
  if (out) {
    if (result != 0 || !answer) {
      out->result = kAuthHttpFailed;
      out->httpResult = result;
    } else {
      out->result = AuthReadLoginAnswer(answer, out);
    }
    // A failed read can leave some fields filled, and a bad signature leaves all of them filled.
    // Both parts are cleared so the callback never sees unverified data; the result and response
    // codes remain.
    if (out->result != kAuthSuccess) {
      out->privateData.Wipe();
      out->certificate = AuthCertificate();
    }
    // The result is deleted right after this call, so the callback must copy what it wants to
    // keep.
    if (req->callback) req->callback(0, out, req->user);
    delete out;  // the private data wipes itself
  }
  // The message held the encrypted password block: wiped with it.
  pl::SecureZero(req->message->m_text.data(), req->message->m_text.size());
  SoapMessageFree(req->message);
  delete req;
}

}  // namespace

bool AuthSetServiceUrl(const std::string& url) {
  // A refused URL leaves the earlier one in place.
  if (url.empty() || url.size() > 127) return false;
  std::lock_guard<std::mutex> g(g_authUrlLock);
  g_authUrl = url;
  return true;
}

std::string AuthServiceUrl() {
  std::lock_guard<std::mutex> g(g_authUrlLock);
  return g_authUrl;
}

std::string AuthBuildServiceUrl(const std::string& gameName, const std::string& domain) {
  std::string url = "https://" + gameName + "." + domain + "/AuthService/AuthService.asmx";
  // A URL that is too long comes back empty, which AuthSetServiceUrl refuses in turn.
  return url.size() > 127 ? std::string() : url;
}

// Reads the response code first, then the certificate, then the private key, and checks the
// signature last. An early return leaves out partly filled; AuthOnResponse clears it.
int32_t AuthReadLoginAnswer(SoapAnswer* a, AuthLoginResult* out) {
  a->MoveToStart();
  if (!a->MoveToNext("LoginProfileResult")) return kAuthBadAnswer;
  if (!a->ReadInt("responseCode", &out->responseCode)) return kAuthBadAnswer;
  if (out->responseCode != 0) return kAuthServiceRefused;
  if (!a->MoveToChild("certificate")) return kAuthBadAnswer;
  AuthCertificate& c = out->certificate;
  // The two arrays are paired by index, so a field added or moved in one must be changed in the
  // other.
  int32_t* ints[7] = {&c.length, &c.version, &c.partnerCode, &c.namespaceId, &c.userId, &c.profileId, &c.expireTime};
  const char* names[7] = {"length", "version", "partnercode", "namespaceid", "userid", "profileid", "expiretime"};
  for (int i = 0; i < 7; ++i)
    if (!a->ReadInt(names[i], ints[i])) return kAuthBadAnswer;
  size_t n = 0, e = 0, sd = 0, sg = 0;
  // Server data and signature must be exactly 128 bytes. The key modulus and exponent may be
  // shorter than their buffers, so their real lengths are stored beside them.
  if (!AuthReadText(a, "profilenick", c.profileNick, sizeof(c.profileNick)) ||
      !AuthReadText(a, "uniquenick", c.uniqueNick, sizeof(c.uniqueNick)) ||
      !AuthReadText(a, "cdkeyhash", c.cdKeyHash, sizeof(c.cdKeyHash)) ||
      !a->ReadLargeInt("peerkeymodulus", c.peerKeyModulus, kAuthKeyBytes, &n) ||
      !a->ReadLargeInt("peerkeyexponent", c.peerKeyExponent, kAuthKeyBytes, &e) ||
      !a->ReadHex("serverdata", c.serverData, 128, &sd) || sd != 128 ||
      !a->ReadHex("signature", c.signature, 128, &sg) || sg != 128)
    return kAuthBadAnswer;
  c.peerKeyModulusLength = static_cast<uint32_t>(n);
  c.peerKeyExponentLength = static_cast<uint32_t>(e);
  AuthPrivateData& p = out->privateData;
  size_t d = 0;
  // MoveToChild went down into the certificate, but the private key is looked for directly under
  // LoginProfileResult, so the search starts again from the top.
  a->MoveToStart();
  if (!a->MoveToNext("LoginProfileResult") ||
      !a->ReadLargeInt("peerkeyprivate", p.peerKeyPrivate, kAuthKeyBytes, &d))
    return kAuthBadAnswer;
  p.peerKeyPrivateLength = static_cast<uint32_t>(d);
  std::memcpy(p.peerKeyModulus, c.peerKeyModulus, n);
  p.peerKeyModulusLength = c.peerKeyModulusLength;
  // The digest covers only the d bytes that were read, not the whole key buffer.
  pl::Md5(p.peerKeyPrivate, d, p.keyDigest);
  // The certificate is marked valid only after its signature has passed, so valid stays unset on
  // each earlier return.
  if (!authCheckCertificate(c)) return kAuthBadSignature;
  c.valid = 1;
  return kAuthSuccess;
}

int32_t authLoginProfile(int32_t partnerCode, int32_t namespaceId, const char* profileNick, const char* email,
                         const char* password, AuthLoginCallback callback, void* user) {
  if (!profileNick || !email || !password) return kAuthCannotStart;
  // Lengths are counted in bytes without the terminator: a 30-byte password passes and a 31-byte
  // one is refused.
  if (std::strlen(profileNick) > 30 || std::strlen(email) > 50 || std::strlen(password) > 30)
    return kAuthArgumentTooLong;
  // A check that is still waiting is refused as well, not just an explicit unavailable answer.
  if (AvailabilityResultValue() != kAvailAvailable) return kAuthServiceUnavailable;
  const std::string url = AuthServiceUrl();
  std::vector<uint8_t> n, e, block;
  if (url.empty() || !AuthServicePublicKey(&n, &e) ||
      !AuthRsaEncrypt(n, e, password, std::strlen(password), &block))
    return kAuthCannotStart;
  const SoapNamespace ns[] = {{kAuthNsPrefix, kAuthNsUri}};
  auto* req = new (std::nothrow) AuthLoginRequest;
  // If the request could not be allocated, no message is made either, and the delete below then
  // gets null, which does nothing.
  SoapMessage* m = req ? SoapMessageNew(ns, 1) : nullptr;
  if (!m) {
    delete req;
    return kAuthCannotStart;
  }
  const char* p = kAuthNsPrefix;
  // The chain stops at the first write that fails, and ok carries that down to the test before the
  // call is started.
  const bool ok = XmlWriteStartElement(m, p, "LoginProfile") && XmlWriteIntElement(m, p, "version", 1) &&
                  XmlWriteIntElement(m, p, "partnercode", partnerCode) &&
                  XmlWriteIntElement(m, p, "namespaceid", namespaceId) && XmlWriteTextElement(m, p, "email", email) &&
                  XmlWriteTextElement(m, p, "profilenick", profileNick) &&
                  XmlWriteStartElement(m, p, "password") &&
                  XmlWriteHexElement(m, p, "Value", block.data(), block.size()) &&
                  XmlWriteEndElement(m, p, "password") && XmlWriteEndElement(m, p, "LoginProfile");
  SoapMessageEnd(m);
  req->message = m;
  req->callback = callback;
  req->user = user;
  // A call that did not start is taken to mean that AuthOnResponse will not run, so both objects
  // are freed here. After a successful start they belong to the callback and must not be touched.
  if (!ok || !SoapCallNew(url.c_str(), kAuthAction, m, AuthOnResponse, req)) {
    SoapMessageFree(m);
    delete req;
    return kAuthCannotStart;
  }
  return kAuthSuccess;
}

}  // namespace OnlineSvc
