/*
 * Exercises the login call and the certificate it yields against a scripted HTTP server that
 * answers as the service would. The helpers build a signed answer with locally generated keys, and
 * the fixture installs the public half of those keys, the server's URL and an "available" state
 * before a test runs. A login is started, CoreThink is stepped until the callback has copied its
 * result, and the test then inspects both that result and the request the server recorded. Keys
 * are shared by the whole process, so signing and checking agree.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <cstring>
#include <string>
#include <vector>

#include "ScriptedHttpServer.h"
#include "gamelib/onlineservices/auth/AuthRsa.h"
#include "gamelib/onlineservices/auth/AuthService.h"
#include "gamelib/onlineservices/availability/Availability.h"
#include "gamelib/onlineservices/core/CoreTask.h"
#include "gamelib/onlineservices/http/SoapAnswer.h"
#include "gamelib/onlineservices/http/SoapMessage.h"
#include "pl/crypto.h"

using namespace OnlineSvc;

namespace {

// Two lowercase digits per byte, high half first: 0x2a gives "2a". Leading zero bytes are kept, so
// the text is exactly 2 * n characters long.
std::string HexOf(const uint8_t* p, size_t n) {
  static const char k[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) s += k[p[i] >> 4], s += k[p[i] & 15];
  return s;
}

// The service's side, written from the published layout: MD5 over the
// seven integers little-endian, the three strings, modulus, exponent and
// server data; the digest signed as a block type 1 with the MD5 digest info.
struct ServiceKeys {
  // n, e and d sign the answers and decrypt the password; the peer set is only carried inside the
  // answer as the player's own key pair.
  std::vector<uint8_t> n, e, d, peerN, peerE, peerD;
  ServiceKeys() {
    pl::RsaGenerateKey(1024, &n, &e, &d);
    pl::RsaGenerateKey(1024, &peerN, &peerE, &peerD);
  }
};

// The static is built on first use and then reused. SetUp installs the public key from here and
// SignedAnswer signs with the private one, so a fresh pair per call would make the signatures
// fail.
ServiceKeys& Keys() {
  static ServiceKeys k;
  return k;
}

// Builds a complete HTTP answer. The digest covers the raw bytes gathered in buf, while the XML
// carries the same values as text, so a field changed in one place must be changed in the other.
// dropField leaves out the one element of that name, after signing, so the signature itself stays
// correct for the full set.
std::string SignedAnswer(int32_t responseCode, bool tamper, const char* dropField = nullptr) {
  const ServiceKeys& k = Keys();
  const int32_t ints[7] = {896, 1, 0, 1, 1234, 5678, 2000000000};
  const char* strs[3] = {"Rider", "Rider#1", "0123456789abcdef0123456789abcdef"};
  uint8_t serverData[128];
  for (int i = 0; i < 128; ++i) serverData[i] = static_cast<uint8_t>(i * 7);
  std::vector<uint8_t> buf;
  for (int32_t v : ints)
    for (int b = 0; b < 4; ++b) buf.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * b)));
  for (const char* s : strs) buf.insert(buf.end(), s, s + std::strlen(s));
  buf.insert(buf.end(), k.peerN.begin(), k.peerN.end());
  buf.insert(buf.end(), k.peerE.begin(), k.peerE.end());
  buf.insert(buf.end(), serverData, serverData + 128);
  uint8_t digest[16];
  pl::Md5(buf.data(), buf.size(), digest);
  // The block fills the 128 bytes of a 1024-bit modulus: 0, 1, then 0xFF up to index 92, a zero at
  // 128 - 35 = 93, the 18 info bytes at 94 to 111 and the 16 digest bytes at 112 to 127.
  std::vector<uint8_t> em(128, 0xFF);
  em[0] = 0;
  em[1] = 1;
  const uint8_t info[] = {0x30, 0x20, 0x30, 0x0c, 0x06, 0x08, 0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x02, 0x05, 0x05, 0x00, 0x04, 0x10};
  em[128 - 35] = 0;
  std::memcpy(&em[128 - 34], info, 18);
  std::memcpy(&em[128 - 16], digest, 16);
  std::vector<uint8_t> sig;
  // Signing is the private-key power of the block, so the public exponent gives the block back.
  pl::BigModPow(em, k.d, k.n, &sig);
  // Has to follow the signing: byte 5 was signed as 35 and is sent as 34, so the answer is well
  // formed but its digest no longer matches.
  if (tamper) serverData[5] ^= 1;
  const char* names[7] = {"length", "version", "partnercode", "namespaceid", "userid", "profileid", "expiretime"};
  std::string x = "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                  "<LoginProfileResponse xmlns=\"urn:qrb09:online:auth\"><LoginProfileResult><responseCode>" +
                  std::to_string(responseCode) + "</responseCode><certificate>";
  auto field = [&](const char* name, const std::string& v) {
    if (!dropField || std::strcmp(dropField, name) != 0) x += std::string("<") + name + ">" + v + "</" + name + ">";
  };
  for (int i = 0; i < 7; ++i) field(names[i], std::to_string(ints[i]));
  field("profilenick", strs[0]);
  field("uniquenick", strs[1]);
  field("cdkeyhash", strs[2]);
  field("peerkeymodulus", HexOf(k.peerN.data(), k.peerN.size()));
  field("peerkeyexponent", HexOf(k.peerE.data(), k.peerE.size()));
  field("serverdata", HexOf(serverData, 128));
  field("signature", HexOf(sig.data(), sig.size()));
  x += "</certificate>";
  // Stands outside the certificate element and is not part of the signed bytes; only the player
  // receives it.
  field("peerkeyprivate", HexOf(k.peerD.data(), k.peerD.size()));
  x += "</LoginProfileResult></LoginProfileResponse></soap:Body></soap:Envelope>";
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(x.size()) + "\r\n\r\n" + x;
}

struct LoginOutcome {
  int calls = 0;
  AuthLoginResult result;
};

// Copies the whole result so that the test can look at it after the callback has returned, and
// counts calls so that a second delivery would show.
void RecordLogin(int32_t, const AuthLoginResult* r, void* user) {
  auto* o = static_cast<LoginOutcome*>(user);
  ++o->calls;
  o->result = *r;
}

class AuthTest : public ::testing::Test {
 protected:
  // Key, URL and availability all have to be in place before a login; the last test shows that a
  // login without availability is refused with 106.
  void SetUp() override {
    CoreStart();
    const ServiceKeys& k = Keys();
    ASSERT_TRUE(AuthSetServicePublicKey(HexOf(k.n.data(), k.n.size()), HexOf(k.e.data(), k.e.size())));
    ASSERT_TRUE(AuthSetServiceUrl(server.Url("/AuthService/AuthService.asmx")));
    ForceAvailable();
  }
  // The shutdown finishes only through further CoreThink calls, so the loop steps it until the
  // core is down, for at most ten seconds, before the next test starts it again.
  void TearDown() override {
    AvailabilityReset();
    CoreShutdown();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (CoreGetStatus() != kCoreDown && std::chrono::steady_clock::now() < deadline) CoreThink(0);
  }
  // With no availability host the check counts as available at once.
  static void ForceAvailable() {
    // The endpoint must be set between the reset and the start. Names under .invalid never
    // resolve, so one think settles the check; clearing the endpoint afterwards leaves no test
    // host behind.
    AvailabilityReset();
    AvailabilitySetEndpoint("name.invalid", 0);
    AvailabilityCheckStart("qrb09");
    AvailabilityCheckThink();
    AvailabilitySetEndpoint("", 0);
  }
  // A return of 0 means only that the login started; its outcome comes through RecordLogin while
  // CoreThink is stepped here.
  LoginOutcome Login(const char* password = "secret") {
    LoginOutcome o;
    EXPECT_EQ(authLoginProfile(0, 1, "Rider", "rider@example.org", password, RecordLogin, &o), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (o.calls == 0 && std::chrono::steady_clock::now() < deadline) CoreThink(0);
    EXPECT_EQ(o.calls, 1);
    return o;
  }
  olstest::ScriptedHttpServer server;
};

TEST_F(AuthTest, SignedAnswerGivesAValidCertificateAndThePasswordTravelsEncrypted) {
  server.Add(SignedAnswer(0, false));
  const LoginOutcome o = Login();
  ASSERT_EQ(o.result.result, 0);
  const AuthCertificate& c = o.result.certificate;
  EXPECT_EQ(c.valid, 1);
  EXPECT_EQ(c.profileId, 5678);
  EXPECT_STREQ(c.uniqueNick, "Rider#1");
  EXPECT_TRUE(authCheckCertificate(c));
  uint8_t md5[16];
  // The private data holds a digest of the peer's private exponent, so the expected value is
  // computed from the same key bytes the answer carried.
  pl::Md5(Keys().peerD.data(), Keys().peerD.size(), md5);
  EXPECT_EQ(std::memcmp(o.result.privateData.keyDigest, md5, 16), 0);

  // The request: the password block decrypts, under the service's private
  // key, to a block type 2 ending in the password; the password itself is nowhere.
  const std::string req = server.Requests().at(0);
  EXPECT_NE(req.find("SOAPAction: \"urn:qrb09:online:auth#LoginProfile\""), std::string::npos);
  EXPECT_EQ(req.find("secret"), std::string::npos);
  const std::string body = req.substr(req.find("\r\n\r\n") + 4);
  int parsed = -1;
  std::unique_ptr<SoapAnswer> a(SoapAnswer::Parse(body.data(), body.size(), &parsed));
  ASSERT_TRUE(a);
  // The reader moves forward through the document, so version is read before moving on to the
  // password element.
  ASSERT_TRUE(a->MoveToNext("LoginProfile"));
  int32_t version = 0;
  EXPECT_TRUE(a->ReadInt("version", &version));
  EXPECT_EQ(version, 1);
  ASSERT_TRUE(a->MoveToNext("password"));
  uint8_t block[128];
  size_t n = 0;
  ASSERT_TRUE(a->ReadHex("Value", block, 128, &n));
  ASSERT_EQ(n, 128u);
  std::vector<uint8_t> plain;
  ASSERT_TRUE(pl::BigModPow(std::vector<uint8_t>(block, block + 128), Keys().d, Keys().n, &plain));
  EXPECT_EQ(plain[0], 0);
  EXPECT_EQ(plain[1], 2);
  // The last 7 bytes are the zero separator and the 6 letters. The length is passed because the
  // text starts with a zero byte, which would otherwise end it at once.
  EXPECT_EQ(std::string(plain.end() - 7, plain.end()), std::string("\0secret", 7));
  EXPECT_EQ(std::find(plain.begin() + 2, plain.end() - 7, 0), plain.end() - 7) << "padding bytes are never zero";

  // The fixed form carries the certificate to peers unchanged.
  uint8_t wire[kAuthCertificateBytes];
  ASSERT_TRUE(AuthSerializeCertificate(c, wire));
  AuthCertificate back;
  ASSERT_TRUE(AuthDeserializeCertificate(wire, sizeof(wire), &back));
  EXPECT_EQ(std::memcmp(wire, "\x01\0\0\0", 4), 0);
  EXPECT_TRUE(authCheckCertificate(back));
  // One byte short is refused, so a cut-off certificate is not accepted in part.
  EXPECT_FALSE(AuthDeserializeCertificate(wire, sizeof(wire) - 1, &back));
  wire[160] = 200;  // a modulus longer than its field
  EXPECT_FALSE(AuthDeserializeCertificate(wire, sizeof(wire), &back));
}

TEST_F(AuthTest, AnswersThatFailGiveTheirResults) {
  struct Case {
    const char* name;
    std::string answer;
    // A service refusal gives 7 even when the signature is missing as well, so the response code
    // counts before completeness. Missing fields give 101, a failed signature 102, and an unusable
    // answer 100.
    int32_t result;
  } cases[] = {
      {"tampered server data", SignedAnswer(0, true), 102},
      {"refused", SignedAnswer(3, false), 7},
      {"refused and incomplete", SignedAnswer(3, false, "signature"), 7},
      {"missing signature", SignedAnswer(0, false, "signature"), 101},
      {"missing private key", SignedAnswer(0, false, "peerkeyprivate"), 101},
      {"not xml", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\n<a>", 100},
      {"server error", "HTTP/1.1 500 Oops\r\nContent-Length: 0\r\n\r\n", 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.Add(c.answer);
    const LoginOutcome o = Login();
    EXPECT_EQ(o.result.result, c.result);
    // A failed login must not leave a certificate marked valid or any private key length behind.
    EXPECT_EQ(o.result.certificate.valid, 0);
    EXPECT_EQ(o.result.privateData.peerKeyPrivateLength, 0u);
  }
}

TEST_F(AuthTest, RequestsThatCannotStartCallNothing) {
  LoginOutcome o;
  // The three length cases run while the service counts as available, so 105 can come only from
  // the overlong text. The reset before the fourth then isolates 106.
  EXPECT_EQ(authLoginProfile(0, 1, "Rider", "r@x", std::string(31, 'p').c_str(), RecordLogin, &o), 105);
  EXPECT_EQ(authLoginProfile(0, 1, std::string(31, 'n').c_str(), "r@x", "p", RecordLogin, &o), 105);
  EXPECT_EQ(authLoginProfile(0, 1, "Rider", std::string(51, 'e').c_str(), "p", RecordLogin, &o), 105);
  AvailabilityReset();
  EXPECT_EQ(authLoginProfile(0, 1, "Rider", "r@x", "p", RecordLogin, &o), 106);
  EXPECT_EQ(o.calls, 0);
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(AuthTest, CertificateIsWrittenIntoOtherRequests) {
  server.Add(SignedAnswer(0, false));
  const LoginOutcome o = Login();
  ASSERT_EQ(o.result.result, 0);
  SoapMessage m;
  ASSERT_TRUE(authWriteCertificate(&m, "c", o.result.certificate));
  const std::string& t = m.Text();
  // rfind with position 0 matches only at the start, so this also proves that nothing is written
  // ahead of the length field.
  EXPECT_EQ(t.rfind("<c:length>896</c:length><c:version>1</c:version>", 0), 0u);
  EXPECT_NE(t.find("<c:uniquenick>Rider#1</c:uniquenick><c:cdkeyhash>"), std::string::npos);
  EXPECT_NE(t.find("<c:signature>"), std::string::npos);
}

}  // namespace
