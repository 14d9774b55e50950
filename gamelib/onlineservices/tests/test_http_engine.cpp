/*
 * Runs the HTTP engine against a scripted server on loopback and checks the result code, body and
 * request bytes for many kinds of answer. A request is started with a callback, stepped with
 * HttpThinkRequest until the callback has recorded its outcome, and then compared. Separate tests
 * cover unusable URLs, redirects, the DIME body of a post, cancelling, blocking calls and a
 * refused connection. The body limit is a setting of the whole engine, so the fixture restores it
 * after each test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "ScriptedHttpServer.h"
#include "gamelib/onlineservices/http/HttpEngine.h"
#include "gamelib/onlineservices/http/HttpPost.h"
#include "gamelib/onlineservices/http/SoapMessage.h"

using namespace OnlineSvc;

namespace {

struct HttpOutcome {
  int calls = 0;
  int result = -1;
  std::string body;
};

// The body can be null, in which case an empty text is recorded. The given length is used instead
// of a search for a zero byte, so binary bodies survive whole.
bool RecordOutcome(int, int result, char* body, int64_t length, void* user) {
  auto* o = static_cast<HttpOutcome*>(user);
  ++o->calls;
  o->result = result;
  o->body.assign(body ? body : "", body ? static_cast<size_t>(length) : 0);
  return true;
}

// Steps the request until its callback ran, with a deadline of seconds.
void StepUntilDone(int request, const HttpOutcome& o) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (o.calls == 0 && std::chrono::steady_clock::now() < deadline) {
    // The step that runs the callback must still return true; the id is given up only afterwards.
    ASSERT_TRUE(HttpThinkRequest(request));
    std::this_thread::yield();
  }
  ASSERT_EQ(o.calls, 1) << "the request did not end in time";
}

class HttpEngineTest : public ::testing::Test {
 protected:
  void SetUp() override { HttpStartup(); }
  void TearDown() override {
    // Without this the 64-byte cap set by one test would carry over into the next.
    HttpSetBodyLimit(kHttpDefaultBodyLimit);
    HttpCleanup();
  }
  // A request that gets no id is not stepped, and its outcome comes back with calls still 0.
  HttpOutcome Get(const std::string& url) {
    HttpOutcome o;
    const int r = HttpGet(url.c_str(), false, RecordOutcome, &o);
    EXPECT_GE(r, 0);
    if (r >= 0) StepUntilDone(r, o);
    return o;
  }
  olstest::ScriptedHttpServer server;
};

struct AnswerCase {
  const char* name;
  std::string answer;
  // The server leaves the connection open after its answer, so the engine has to find the end from
  // the headers or chunks and not from a close.
  bool keepOpen;
  int result;
  // Null means that the body is not compared.
  const char* body;
};

TEST_F(HttpEngineTest, AnswersMapToResultCodes) {
  // The kind of failure decides the code. Four bytes of an announced ten give 15, while an
  // announced 2000000 gives 16 with only two bytes sent and the connection open, so the header
  // alone is enough. Answers that cannot be read as HTTP give 7, and 404 and 410 share 11.
  const AnswerCase cases[] = {
      {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false, 0, "hello"},
      {"close-delimited", "HTTP/1.1 200 OK\r\n\r\nuntil close", false, 0, "until close"},
      {"chunked, left open", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n",
       true, 0, "hello world"},
      {"1xx first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", false, 0, "ok"},
      {"short body", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nfour", false, 15, nullptr},
      {"announced too large", "HTTP/1.1 200 OK\r\nContent-Length: 2000000\r\n\r\nxx", true, 16, nullptr},
      {"announced past 64 bits", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n", true, 16, nullptr},
      {"not hex chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n", false, 7,
       nullptr},
      {"not HTTP", "SMTP ready\r\n\r\n", false, 7, nullptr},
      {"nothing", "", false, 7, nullptr},
      {"400", "HTTP/1.1 400 Bad\r\nContent-Length: 0\r\n\r\n", false, 8, nullptr},
      {"401", "HTTP/1.1 401 No\r\nContent-Length: 0\r\n\r\n", false, 9, nullptr},
      {"403", "HTTP/1.1 403 No\r\nContent-Length: 0\r\n\r\n", false, 10, nullptr},
      {"404", "HTTP/1.1 404 No\r\nContent-Length: 0\r\n\r\n", false, 11, nullptr},
      {"410", "HTTP/1.1 410 Gone\r\nContent-Length: 0\r\n\r\n", false, 11, nullptr},
      {"503", "HTTP/1.1 503 Busy\r\nContent-Length: 0\r\n\r\n", false, 12, nullptr},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    server.Add(c.answer, c.keepOpen);
    const HttpOutcome o = Get(server.Url("/x"));
    EXPECT_EQ(o.result, c.result);
    if (c.body) {
      EXPECT_EQ(o.body, c.body);
    }
  }
}

TEST_F(HttpEngineTest, UnannouncedBodyPastTheCapFillsTheBuffer) {
  // 200 bytes against a cap of 64. With no announced length the excess shows only while reading,
  // and gives 2 and not the 16 of an announced excess.
  HttpSetBodyLimit(64);
  server.Add("HTTP/1.1 200 OK\r\n\r\n" + std::string(200, 'b'));
  EXPECT_EQ(Get(server.Url("/big")).result, 2);
}

TEST_F(HttpEngineTest, UrlsThatCannotBeUsedGiveThree) {
  // In turn: a foreign scheme, port 0, a port above 65535, no host, letters in the port, and a
  // line break that would add a header of its own to the request.
  for (const char* url : {"ftp://127.0.0.1/", "http://127.0.0.1:0/", "http://127.0.0.1:99999/", "http:///x",
                          "http://127.0.0.1:12ab/", "http://127.0.0.1/a\r\nX: y"}) {
    SCOPED_TRACE(url);
    EXPECT_EQ(Get(url).result, 3);
  }
  // An empty URL is refused at once and gets no id, while the bad ones above get an id and fail
  // through the callback. The callback must not run here, as its user pointer is null.
  EXPECT_EQ(HttpGet("", false, RecordOutcome, nullptr), -1);
  EXPECT_FALSE(HttpThinkRequest(12345));
}

TEST_F(HttpEngineTest, RequestHeadAndPathWithoutPath) {
  server.Add("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
  const std::string url = "http://127.0.0.1:" + std::to_string(server.Port());
  EXPECT_EQ(Get(url).result, 0);
  ASSERT_EQ(server.Requests().size(), 1u);
  const std::string req = server.Requests()[0];
  // A URL that ends after the port still asks for "/".
  EXPECT_EQ(req.rfind("GET / HTTP/1.1\r\n", 0), 0u) << req;
  EXPECT_NE(req.find("\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n"), std::string::npos);
  EXPECT_NE(req.find("\r\nUser-Agent: OnlineSvcHTTP/1.0\r\n"), std::string::npos);
  EXPECT_NE(req.find("\r\nConnection: close\r\n"), std::string::npos);
}

TEST_F(HttpEngineTest, RelativeRedirectKeepsHostAndPortAndDropsThePost) {
  server.Add("HTTP/1.1 302 Found\r\nLocation: /second path\r\nContent-Length: 0\r\n\r\n");
  server.Add("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\ndone");
  SoapMessage* m = SoapMessageNew(nullptr, 0);
  SoapMessageEnd(m);
  HttpPost* post = HttpPostNew();
  ASSERT_TRUE(HttpPostAddXml(post, m));
  HttpOutcome o;
  // The null arguments leave out the optional parts, so the request consists of the URL and the
  // post.
  const int r = HttpRequest(server.Url("/first").c_str(), nullptr, nullptr, 0, post, false, false, nullptr,
                            RecordOutcome, &o);
  ASSERT_GE(r, 0);
  StepUntilDone(r, o);
  // Freed only after the request has ended, as the post was built from this message.
  SoapMessageFree(m);
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(o.body, "done");
  const auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].rfind("POST /first HTTP/1.1\r\n", 0), 0u);
  // The followed request is a GET without the post, and the space in the location is sent as a
  // plus sign.
  EXPECT_EQ(reqs[1].rfind("GET /second+path HTTP/1.1\r\n", 0), 0u) << reqs[1];
}

TEST_F(HttpEngineTest, TheEleventhRedirectGivesEleven) {
  for (int followed : {10, 11}) {
    SCOPED_TRACE(followed);
    // The server keeps its record over both rounds, so the count is taken as a difference.
    const size_t before = server.Requests().size();
    // Ten redirects and the final answer make 11 requests and succeed. With eleven redirects there
    // are also 11 requests, because the last redirect is not followed and gives 11.
    for (int i = 0; i < followed; ++i) server.Add("HTTP/1.1 301 Moved\r\nLocation: /again\r\nContent-Length: 0\r\n\r\n");
    if (followed == 10) server.Add("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    const HttpOutcome o = Get(server.Url("/start"));
    EXPECT_EQ(o.result, followed == 10 ? 0 : 11);
    EXPECT_EQ(server.Requests().size() - before, 11u);
  }
}

TEST(HttpRedirect, RelativePlacesKeepTheServerAndTlsIsNeverLeft) {
  struct Case {
    // Whether the redirecting request used TLS. From such a request only a relative path or an
    // https location is followed; the others give 7 and no URL is compared.
    bool secure;
    const char* location;
    int result;
    const char* url;
  } cases[] = {
      {false, "/next", 0, "http://h.test:8080/next"},
      {true, "/next", 0, "https://h.test:8080/next"},
      {false, "https://other.test/x", 0, "https://other.test/x"},
      {false, "http://other.test/x", 0, "http://other.test/x"},
      {true, "https://other.test/x", 0, "https://other.test/x"},
      {true, "http://other.test/x", 7, nullptr},
      {true, "other.test/x", 7, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    std::string url;
    EXPECT_EQ(HttpResolveRedirect(c.secure, "h.test", 8080, c.location, &url), c.result);
    if (c.url) {
      EXPECT_EQ(url, c.url);
    }
  }
}

TEST_F(HttpEngineTest, DimePostPadsItsRecordsAndCountsThePadding) {
  server.Add("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
  SoapMessage* m = SoapMessageNew(nullptr, 0);
  SoapMessageEnd(m);
  HttpPost* post = HttpPostNew();
  ASSERT_TRUE(HttpPostAddXml(post, m));
  ASSERT_TRUE(HttpPostAddFileFromMemory(post, "report", "12345", 5, "r.bin", "application/bin"));
  // Taken before the request starts, for comparison with the bytes the server receives.
  const std::vector<uint8_t> body = HttpPostBody(post);
  HttpOutcome o;
  const int r = HttpRequest(server.Url("/dime").c_str(), "SOAPAction: \"urn:x\"", nullptr, 0, post, false, false,
                            nullptr, RecordOutcome, &o);
  ASSERT_GE(r, 0);
  StepUntilDone(r, o);
  EXPECT_EQ(o.result, 0);
  const std::string req = server.Requests().at(0);
  EXPECT_NE(req.find("Content-Type: application/dime\r\n"), std::string::npos);
  EXPECT_NE(req.find("SOAPAction: \"urn:x\"\r\n"), std::string::npos);
  EXPECT_NE(req.find("Content-Length: " + std::to_string(body.size()) + "\r\n"), std::string::npos);
  const size_t xmlLen = m->Text().size();
  // The outer % 4 turns a full 4 into 0: a length of 10 needs 2 bytes, a length of 12 none.
  const size_t pad = [](size_t n) { return (4 - n % 4) % 4; }(xmlLen);
  // XML record: header, "cid:id0" + 1, the 41-byte envelope URI + 3, the text padded.
  const size_t second = 12 + 8 + 44 + xmlLen + pad;
  // The second record has a 12-byte header, an 8-byte id, the 15 letters of "application/bin" plus
  // 1, and the 5 data bytes plus 3.
  ASSERT_EQ(body.size(), second + 12 + 8 + 16 + 8);
  // 0x0C marks the first record of the message and 0x0A the last; the byte after it tells a type
  // given as a URI (0x20) from a media type (0x10).
  EXPECT_EQ(body[0], 0x0C);
  EXPECT_EQ(body[1], 0x20);
  EXPECT_EQ(body[second], 0x0A);
  EXPECT_EQ(body[second + 1], 0x10);
  // The last byte of the data length gives the 5 real bytes, not the padded 8; only Content-Length
  // counts the padding.
  EXPECT_EQ(body[second + 11], 5);
  const std::string tail(body.end() - 8, body.end());
  EXPECT_EQ(tail, std::string("12345\0\0\0", 8));
  // The received body is the built one.
  EXPECT_EQ(req.substr(req.find("\r\n\r\n") + 4), std::string(body.begin(), body.end()));
  SoapMessageFree(m);
}

TEST_F(HttpEngineTest, CancelledRequestCallsNothing) {
  server.Add("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", true);
  HttpOutcome o;
  const int r = HttpGet(server.Url("/c").c_str(), false, RecordOutcome, &o);
  ASSERT_GE(r, 0);
  // One step gets the request going; the cancel then drops it, and its id is unknown from there
  // on.
  HttpThinkRequest(r);
  HttpCancelRequest(r);
  EXPECT_FALSE(HttpThinkRequest(r));
  EXPECT_EQ(o.calls, 0);
}

TEST_F(HttpEngineTest, BlockingRequestEndsBeforeReturning) {
  server.Add("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc");
  HttpOutcome o;
  EXPECT_EQ(HttpGet(server.Url("/b").c_str(), true, RecordOutcome, &o), 0);
  // No stepping in between: the callback has already run when the blocking call returns.
  EXPECT_EQ(o.calls, 1);
  EXPECT_EQ(o.body, "abc");
}

TEST_F(HttpEngineTest, UnreachablePortFailsToConnect) {
  // Holding the port bound keeps another program from listening on it during the test, so the
  // socket is closed only after the request.
  pl::Socket s = pl::SocketCreateTcp();
  pl::SocketBind(s, pl::MakeSockAddr(0x7F000001u, 0));
  pl::SockAddrIn a;
  pl::SocketGetLocalAddr(s, &a);
  const std::string url = "http://127.0.0.1:" + std::to_string(pl::NetToHost16(a.port)) + "/";
  EXPECT_EQ(Get(url).result, 6);  // bound, never listening: refused
  pl::SocketClose(s);
}

}  // namespace
