/*
 * Drives the competition calls against a scripted HTTP server: creating a session, declaring a
 * report's intention, submitting a report, and shutting down with a request pending. The fixture
 * signs its own certificate with a fresh key, because the calls check it before sending anything.
 * A call returns 0 once its request has started; the final result arrives in RecordComp while
 * compThink is stepped. Session and connection ids live in the interface and pass from one call to
 * the next.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

#include "ScriptedHttpServer.h"
#include "gamelib/onlineservices/auth/AuthCertificate.h"
#include "gamelib/onlineservices/auth/AuthRsa.h"
#include "gamelib/onlineservices/availability/Availability.h"
#include "gamelib/onlineservices/competition/CompReport.h"
#include "gamelib/onlineservices/competition/CompService.h"
#include "gamelib/onlineservices/core/CoreTask.h"
#include "pl/crypto.h"

using namespace OnlineSvc;

namespace {

std::string HexOf(const std::vector<uint8_t>& v) {
  static const char k[] = "0123456789abcdef";
  std::string s;
  for (uint8_t b : v) s += k[b >> 4], s += k[b & 15];
  return s;
}

// Content-Length is computed from the finished envelope, so the inner text can be of any size.
std::string Http200(const std::string& inner) {
  const std::string x = "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                        "<soap:Body>" + inner + "</soap:Body></soap:Envelope>";
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(x.size()) + "\r\n\r\n" + x;
}

struct CompOutcome {
  // The -1 values differ from the results the tests expect, so an outcome that was never written
  // cannot pass as success.
  int calls = 0, http = -1, result = -1;
};

void RecordComp(CompInterface*, int http, int result, void* user) {
  auto* o = static_cast<CompOutcome*>(user);
  ++o->calls;
  o->http = http;
  o->result = result;
}

class CompServiceTest : public ::testing::Test {
 protected:
  // The order matters: the certificate's fields must be filled before the digest is taken, the
  // digest before the signature, and availability must be settled before any competition call.
  void SetUp() override {
    std::vector<uint8_t> n, e, d;
    ASSERT_TRUE(pl::RsaGenerateKey(1024, &n, &e, &d));
    ASSERT_TRUE(AuthSetServicePublicKey(HexOf(n), HexOf(e)));
    cert.profileId = 42;
    std::strcpy(cert.profileNick, "Rider");
    uint8_t digest[16];
    // The signature covers the fields as they stand here. Changing one later, as the forged copy
    // does with profileId, makes the check fail.
    AuthCertificateDigest(cert, digest);
    std::vector<uint8_t> sig;
    ASSERT_TRUE(AuthRsaSignMd5(n, d, digest, &sig));
    // A 1024-bit key gives a signature of 128 bytes.
    std::memcpy(cert.signature, sig.data(), 128);
    // A recognisable pattern: the proof in the request is this digest in hex, "ab" sixteen times.
    std::memset(priv.keyDigest, 0xAB, 16);
    CoreStart();
    AvailabilityReset();
    AvailabilitySetEndpoint("name.invalid", 0);
    AvailabilityCheckStart("qrb09");
    AvailabilityCheckThink();  // no service host: available
    CompSetServiceUrl(server.Url("/CompetitionService/CompetitionService.asmx"));
    // 77 is the game id expected later in the request bodies.
    ASSERT_EQ(CompInitialize(77, &comp), 0);
  }
  void TearDown() override {
    // Null when a test has already shut the interface down itself. The interface goes before the
    // core whose tasks it uses.
    if (comp) CompShutdown(comp);
    AvailabilityReset();
    AvailabilitySetEndpoint("", 0);
    CoreShutdown();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (CoreGetStatus() != kCoreDown && std::chrono::steady_clock::now() < deadline) CoreThink(0);
  }
  // The callback comes out of compThink, so the interface must stay alive while this loop runs.
  void ThinkUntil(const CompOutcome& o) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (o.calls == 0 && std::chrono::steady_clock::now() < deadline) compThink(comp);
    ASSERT_EQ(o.calls, 1);
  }
  // Needs at least one recorded request, so call it only after an answer has arrived.
  std::string LastBody() {
    const std::string r = server.Requests().back();
    return r.substr(r.find("\r\n\r\n") + 4);
  }
  AuthCertificate cert;
  AuthPrivateData priv;
  CompInterface* comp = nullptr;
  olstest::ScriptedHttpServer server;
};

TEST_F(CompServiceTest, CreateSessionStoresTheIdsAndRefusesLongOnes) {
  // The successful answer comes first on purpose: the three failures after it must leave "sess-1"
  // and "conn-1" in place. A refusal by the service and a 40-character id both give 9, and an HTTP
  // failure gives 7.
  struct Case {
    std::string answer;
    int result;
  } cases[] = {
      {Http200("<CreateSessionResponse><CreateSessionResult><result>0</result><csid>sess-1</csid><ccid>conn-1</ccid>"
               "</CreateSessionResult></CreateSessionResponse>"), 0},
      {Http200("<CreateSessionResponse><CreateSessionResult><result>1</result></CreateSessionResult>"
               "</CreateSessionResponse>"), 9},
      {Http200("<CreateSessionResponse><CreateSessionResult><result>0</result><csid>" + std::string(40, 'c') +
               "</csid><ccid>x</ccid></CreateSessionResult></CreateSessionResponse>"), 9},
      {"HTTP/1.1 503 Busy\r\nContent-Length: 0\r\n\r\n", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    server.Add(c.answer);
    CompOutcome o;
    // Reusing one interface works because ThinkUntil has seen the previous request end; a second
    // call during a pending one gives 6.
    ASSERT_EQ(CompCreateSession(comp, &cert, &priv, RecordComp, 0, &o), 0);
    ThinkUntil(o);
    EXPECT_EQ(o.result, c.result);
  }
  EXPECT_STREQ(CompGetSessionId(comp), "sess-1") << "failed answers leave the ids as they were";
  EXPECT_STREQ(CompGetConnectionId(comp), "conn-1");
  const std::string req = server.Requests().at(0);
  EXPECT_NE(req.find("SOAPAction: \"urn:qrb09:online:competition/CreateSession\""), std::string::npos);
  const std::string body = LastBody();
  EXPECT_NE(body.find("<gsc:CreateSession><gsc:certificate><gsc:length>"), std::string::npos);
  std::string proof;
  for (int i = 0; i < 16; ++i) proof += "ab";
  EXPECT_NE(body.find("</gsc:certificate><gsc:proof>" + proof + "</gsc:proof><gsc:gameid>77</gsc:gameid>"),
            std::string::npos);
}

TEST_F(CompServiceTest, IntentionAndSubmitAnswers) {
  server.Add(Http200("<SetReportIntentionResponse><SetReportIntentionResult><result>0</result><ccid>c-2</ccid>"
                     "</SetReportIntentionResult></SetReportIntentionResponse>"));
  CompSetSessionId(comp, "sess-9");
  CompOutcome o;
  // The null connection id is sent as an empty element, not left out, and true becomes 1 in the
  // authoritative element.
  ASSERT_EQ(CompSetReportIntention(comp, nullptr, true, &cert, &priv, RecordComp, 0, &o), 0);
  ThinkUntil(o);
  EXPECT_EQ(o.result, 0);
  // The answer's connection id replaces the empty one that was sent.
  EXPECT_STREQ(CompGetConnectionId(comp), "c-2");
  EXPECT_NE(LastBody().find("<gsc:csid>sess-9</gsc:csid><gsc:ccid></gsc:ccid><gsc:gameid>77</gsc:gameid>"
                            "<gsc:authoritative>1</gsc:authoritative>"),
            std::string::npos);

  struct Case {
    // Service codes 1 and 2 have results of their own, 11 and 12; 5 stands for the remaining ones
    // and gives 8.
    int answer, result;
  } cases[] = {{0, 0}, {1, 11}, {2, 12}, {5, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    CompReport* r = nullptr;
    ASSERT_EQ(CompCreateReport(1, 0, 0, &r), 0);
    CompReportEnd(r, true, 0);
    server.Add(Http200("<SubmitReportResponse><SubmitReportResult><result>" + std::to_string(c.answer) +
                       "</result></SubmitReportResult></SubmitReportResponse>"));
    CompOutcome s;
    ASSERT_EQ(CompSubmitReport(comp, r, true, &cert, &priv, RecordComp, 0, &s), 0);
    // Destroyed while the request is still pending: once CompSubmitReport has returned, the report
    // is no longer needed.
    CompDestroyReport(r);
    ThinkUntil(s);
    EXPECT_EQ(s.result, c.result);
  }
  const std::string req = server.Requests().back();
  EXPECT_NE(req.find("Content-Type: application/dime\r\n"), std::string::npos);
  EXPECT_NE(req.find("application/bin"), std::string::npos);
}

TEST_F(CompServiceTest, CallsThatCannotStartAndAnswersAfterShutdown) {
  CompOutcome o;
  // The connection is left open after the answer, and nothing is stepped yet, so the create stays
  // pending for the next calls.
  server.Add(Http200("<CreateSessionResponse/>"), true);
  ASSERT_EQ(CompCreateSession(comp, &cert, &priv, RecordComp, 0, &o), 0);
  EXPECT_EQ(CompCreateSession(comp, &cert, &priv, RecordComp, 0, &o), 6);
  // The interface is still busy here, yet the result is 2 and not 6, so the arguments are checked
  // before the pending request.
  EXPECT_EQ(CompCreateSession(comp, nullptr, &priv, RecordComp, 0, &o), 2);
  AuthCertificate forged = cert;
  forged.profileId = 43;
  // A second interface without a pending request, so the refusals below cannot come from a busy
  // state.
  CompInterface* other = nullptr;
  ASSERT_EQ(CompInitialize(77, &other), 0);
  EXPECT_EQ(CompCreateSession(other, &forged, &priv, RecordComp, 0, &o), 2) << "a certificate that fails its check";
  CompReport* tiny = nullptr;
  EXPECT_EQ(CompSubmitReport(other, tiny, false, &cert, &priv, RecordComp, 0, &o), 2);
  // With availability unknown the call gives 1, although its certificate is the good one.
  AvailabilityReset();
  EXPECT_EQ(CompSetReportIntention(other, "x", false, &cert, &priv, RecordComp, 0, &o), 1);
  CompShutdown(other);
  // The pending create's answer arrives after shutdown: dropped, no callback.
  CompShutdown(comp);
  // Keeps TearDown from shutting the same interface down twice.
  comp = nullptr;
  // Shutting down the interface does not remove the running task. The core must be stepped until
  // the task has ended, since only then is it certain that no callback came.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (CoreTaskCount() > 0 && std::chrono::steady_clock::now() < deadline) CoreThink(0);
  EXPECT_EQ(o.calls, 0);
}

}  // namespace
