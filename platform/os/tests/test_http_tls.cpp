// An HTTPS transfer against a TLS server on loopback: verified against the
// right authority, refused under another.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <string>
#include <thread>

#include "pl/file.h"
#include "pl/http.h"
#include "pl/net.h"
#include "pl/random.h"
#include "pl/tls.h"

namespace {

// Runs a small TLS server on its own thread. One authority signs the server's certificate and the
// other signs nothing the server uses, so a test chooses success or refusal by the authority file
// it hands to Fetch.
class HttpTlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[64];
    // The random part keeps runs at the same time from sharing a folder.
    std::snprintf(name, sizeof(name), "/tmp/pl_tls_%08x", pl::RandomU32());
    dir = name;
    ASSERT_TRUE(pl::MakeDirectories(dir.c_str()));
    ASSERT_TRUE(pl::TlsMakeAuthority(P("ca.pem"), P("ca.key"), "Test authority"));
    ASSERT_TRUE(pl::TlsMakeAuthority(P("other.pem"), P("other.key"), "Other authority"));
    ASSERT_TRUE(pl::TlsMakeServerCertificate(P("ca.pem"), P("ca.key"), "DNS:localhost,IP:127.0.0.1", P("srv.pem"),
                                             P("srv.key")));
    server = pl::TlsServerCreate(P("srv.pem"), P("srv.key"));
    ASSERT_TRUE(server);
    pl::NetStartup();
    listener = pl::SocketCreateTcp();
    // Port 0 lets the system choose a free one. The real number is read back below and turned to
    // host order for the URL.
    ASSERT_TRUE(pl::SocketBind(listener, pl::MakeSockAddr(0x7F000001u, 0)));
    ASSERT_TRUE(pl::SocketListen(listener, 4));
    pl::SockAddrIn a;
    pl::SocketGetLocalAddr(listener, &a);
    port = pl::NetToHost16(a.port);
    // Started last, because Serve uses server and listener without any lock.
    thread = std::thread([this] { Serve(); });
  }
  void TearDown() override {
    // The flag and the join come first: the thread may still be using the listener and the server
    // object, so both are released only after it has ended.
    stop = true;
    if (thread.joinable()) thread.join();
    pl::SocketClose(listener);
    pl::TlsServerFree(server);
    pl::NetCleanup();
    for (const char* f : {"ca.pem", "ca.key", "other.pem", "other.key", "srv.pem", "srv.key"}) pl::FileDelete(P(f));
    pl::RemoveDirectory(dir.c_str());
  }
  // Builds a full path whose pointer stays valid as long as the fixture. A deque does not move its
  // elements when it grows at the end; a vector could, and would break pointers already handed
  // out.
  const char* P(const char* f) {
    paths.push_back(dir + "/" + f);
    return paths.back().c_str();
  }
  void Serve() {
    while (!stop) {
      // The wait of 50 ms bounds how long an idle thread takes to notice the stop flag.
      if (!(pl::SocketPoll(listener, pl::kReadyRead, 50) & pl::kReadyRead)) continue;
      pl::NetError err;
      pl::Socket c = pl::SocketAccept(listener, nullptr, &err);
      if (c == pl::kInvalidSocket) continue;
      // If the handshake yields no stream, the socket is just closed and the loop goes on to the
      // next client.
      if (pl::TlsStream* t = pl::TlsServerAccept(server, c, 5000)) {
        char buf[4096];
        pl::TlsRead(t, buf, sizeof(buf), 5000);
        // Content-Length matches the six letters of "secure". The request is read but not looked
        // at, so any path gets this answer.
        const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: close\r\n\r\nsecure";
        pl::TlsWriteAll(t, answer.data(), answer.size());
        pl::TlsStreamFree(t);
      }
      pl::SocketClose(c);
    }
  }
  int Fetch(const char* caFile, std::string* body) {
    const std::string url = "https://127.0.0.1:" + std::to_string(port) + "/x";
    pl::HttpTransferRequest req;
    req.url = url.c_str();
    req.caFile = caFile;
    pl::HttpTransfer* t = pl::HttpTransferStart(req);
    EXPECT_TRUE(t);
    int outcome = pl::kHttpRunning;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Each step waits briefly and the loop gives up after ten seconds. The outcome is then still
    // kHttpRunning, so a stuck transfer fails the test instead of hanging it.
    while ((outcome = pl::HttpTransferStep(t, 20)) == pl::kHttpRunning && std::chrono::steady_clock::now() < deadline) {
    }
    size_t n = 0;
    const uint8_t* b = pl::HttpTransferBody(t, &n);
    // Copied out before the transfer that supplied the bytes is freed; no body gives an empty
    // string.
    body->assign(b ? reinterpret_cast<const char*>(b) : "", n);
    pl::HttpTransferFree(t);
    return outcome;
  }
  std::string dir;
  std::deque<std::string> paths;  // stable addresses for the c_str() handed out
  pl::TlsServer* server = nullptr;
  pl::Socket listener = pl::kInvalidSocket;
  uint16_t port = 0;
  // Written by the test's thread and read by the server's, hence atomic.
  std::atomic<bool> stop{false};
  std::thread thread;
};

TEST_F(HttpTlsTest, VerifiedAgainstTheRightAuthorityOnly) {
  std::string body;
  EXPECT_EQ(Fetch(P("ca.pem"), &body), pl::kHttpOk);
  EXPECT_EQ(body, "secure");
  // Server, address and certificate are the same as before. Only the trusted authority differs, so
  // this failure can come from nothing but the check of the certificate.
  EXPECT_EQ(Fetch(P("other.pem"), &body), pl::kHttpTlsFailed);
}

}  // namespace
