// Sockets on loopback: datagrams, unreachable ports, non-blocking streams, names.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>

#include "pl/net.h"
#include "pl/thread.h"

namespace {

using namespace pl;

constexpr uint32_t kLoopback = 0x7F000001u;

// A non-blocking datagram socket on a loopback port picked by the system, closed with the object.
// The constructor does not stop on errors; a port of 0 afterwards shows that the bind did not
// work.
struct UdpSocket {
  UdpSocket() {
    s = SocketCreateUdp();
    SocketSetNonBlocking(s, true);
    SocketBind(s, MakeSockAddr(kLoopback, 0));
    SockAddrIn a;
    SocketGetLocalAddr(s, &a);
    port = NetToHost16(a.port);
  }
  ~UdpSocket() { SocketClose(s); }
  Socket s;
  uint16_t port = 0;
};

// Receives until something other than "would block" comes, for at most a
// few seconds.
int RecvWait(Socket s, void* buf, size_t cap, SockAddrIn* from, NetError* err) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    const int r = SocketRecvFrom(s, buf, cap, from, err);
    // Any count from 0 up ends the wait, since an empty datagram is a result too. The error is
    // looked at only for a negative count, and at the deadline the last "would block" is returned.
    if (r >= 0 || *err != kNetWouldBlock || std::chrono::steady_clock::now() >= deadline) return r;
    SleepMs(1);
  }
}

TEST(Net, ByteOrderAndAddresses) {
  SockAddrIn a = MakeSockAddr(0xC0A80005u, 33766);
  const uint8_t* b = reinterpret_cast<const uint8_t*>(&a);
  // The family is not in network order: its low byte comes first here, unlike the port.
  EXPECT_EQ(b[0] | (b[1] << 8), kAfInet);
  EXPECT_EQ(b[2], 0x83);  // port high byte first
  EXPECT_EQ(b[3], 0xE6);
  EXPECT_EQ(b[4], 192);
  EXPECT_EQ(b[7], 5);
  EXPECT_EQ(NetToHost32(HostToNet32(0x01020304u)), 0x01020304u);
}

TEST(Net, DatagramsOnLoopback) {
  UdpSocket a, b;
  ASSERT_NE(a.port, 0);
  char buf[64];
  SockAddrIn from;
  NetError err;
  // Nothing has been sent yet, so the call must return at once with "would block" instead of
  // waiting.
  EXPECT_EQ(SocketRecvFrom(b.s, buf, sizeof(buf), &from, &err), -1);
  EXPECT_EQ(err, kNetWouldBlock);

  EXPECT_EQ(SocketSendTo(a.s, "hello", 5, MakeSockAddr(kLoopback, b.port), &err), 5);
  EXPECT_EQ(RecvWait(b.s, buf, sizeof(buf), &from, &err), 5);
  EXPECT_EQ(std::memcmp(buf, "hello", 5), 0);
  EXPECT_EQ(NetToHost16(from.port), a.port);
  EXPECT_EQ(NetToHost32(from.addr), kLoopback);

  // An empty datagram is a datagram, not "nothing waiting".
  EXPECT_EQ(SocketSendTo(a.s, "", 0, MakeSockAddr(kLoopback, b.port), &err), 0);
  EXPECT_EQ(RecvWait(b.s, buf, sizeof(buf), &from, &err), 0);

  // A datagram longer than the buffer is reported and consumed.
  char big[200] = {};
  // 200 bytes meet a buffer of 64. The receive fails with kNetMsgSize, and the "would block" after
  // it shows that the rest was dropped and not kept for the next call.
  EXPECT_EQ(SocketSendTo(a.s, big, sizeof(big), MakeSockAddr(kLoopback, b.port), &err), 200);
  EXPECT_EQ(RecvWait(b.s, buf, sizeof(buf), &from, &err), -1);
  EXPECT_EQ(err, kNetMsgSize);
  EXPECT_EQ(SocketRecvFrom(b.s, buf, sizeof(buf), &from, &err), -1);
  EXPECT_EQ(err, kNetWouldBlock);
}

TEST(Net, TestLossDropsItsShareOfDatagrams) {
  UdpSocket a, b;
  // All 400 datagrams are sent before the first is read, so they have to fit in the receiver's
  // buffer or real losses would spoil the count.
  SocketSetReceiveBuffer(b.s, 1 << 20);
  struct Case {
    double share;
    int low, high;  // received of 400 (the share's mean, far from the bounds)
  };
  // With half dropped, about 200 of 400 arrive, and with a tenth dropped about 360. The upper
  // bounds lie below 400, so a setting that does nothing fails as well; a share of 0 must lose
  // none.
  const Case cases[] = {{0.5, 120, 280}, {0.1, 320, 395}, {0.0, 400, 400}};
  for (const Case& c : cases) {
    SetDatagramLossForTests(c.share);
    EXPECT_DOUBLE_EQ(GetDatagramLossForTests(), c.share);
    NetError err;
    for (uint32_t i = 0; i < 400; ++i) {
      // A dropped datagram still reports its 4 bytes as sent, so the sender sees no difference.
      ASSERT_EQ(SocketSendTo(a.s, &i, sizeof i, MakeSockAddr(kLoopback, b.port), &err), 4);
    }
    // A closing marker sent without loss: loopback keeps the order, so
    // everything that was sent is in before it.
    SetDatagramLossForTests(0);
    // The numbered datagrams stop at 399, so none can be taken for the marker.
    const uint32_t marker = 0xFFFFFFFFu;
    ASSERT_EQ(SocketSendTo(a.s, &marker, 4, MakeSockAddr(kLoopback, b.port), &err), 4);
    int received = 0;
    for (;;) {
      uint32_t v = 0;
      SockAddrIn from;
      ASSERT_EQ(RecvWait(b.s, &v, sizeof v, &from, &err), 4);
      if (v == marker) break;
      ++received;
    }
    EXPECT_GE(received, c.low) << c.share;
    EXPECT_LE(received, c.high) << c.share;
  }
  SetDatagramLossForTests(-1);  // back to the environment's (none here)
}

TEST(Net, UnreachablePortIsReportedWithItsAddress) {
  uint16_t closedPort;
  {
    // The inner scope closes this socket at once, which leaves a port number that was valid a
    // moment ago and has no listener now.
    UdpSocket gone;
    closedPort = gone.port;
  }
  UdpSocket a;
  NetError err;
  // Sending succeeds because the refusal comes back only afterwards. The next receive on the same
  // socket reports it, with from filled with the destination that refused.
  EXPECT_EQ(SocketSendTo(a.s, "x", 1, MakeSockAddr(kLoopback, closedPort), &err), 1);
  char buf[16];
  SockAddrIn from;
  ASSERT_EQ(RecvWait(a.s, buf, sizeof(buf), &from, &err), -1);
  EXPECT_EQ(err, kNetConnReset);
  EXPECT_EQ(NetToHost16(from.port), closedPort);
  EXPECT_EQ(NetToHost32(from.addr), kLoopback);
  // Reported once; the socket goes on working.
  EXPECT_EQ(SocketRecvFrom(a.s, buf, sizeof(buf), &from, &err), -1);
  EXPECT_EQ(err, kNetWouldBlock);
  UdpSocket b;
  EXPECT_EQ(SocketSendTo(a.s, "y", 1, MakeSockAddr(kLoopback, b.port), &err), 1);
  // Shows that the reported error did not harm the socket: a datagram to a live port still gets
  // through.
  EXPECT_EQ(RecvWait(b.s, buf, sizeof(buf), &from, &err), 1);
}

TEST(Net, BroadcastPermissionAndBindConflict) {
  UdpSocket a;
  EXPECT_TRUE(SocketSetBroadcast(a.s, true));
  EXPECT_TRUE(SocketSetBroadcast(a.s, false));
  Socket b = SocketCreateUdp();
  NetError err;
  // The same address and port are still held by a, so the second bind must fail and say why.
  EXPECT_FALSE(SocketBind(b, MakeSockAddr(kLoopback, a.port), &err));
  EXPECT_EQ(err, kNetAddrInUse);
  SocketClose(b);
}

TEST(Net, NonBlockingStream) {
  Socket listener = SocketCreateTcp();
  ASSERT_NE(listener, kInvalidSocket);
  ASSERT_TRUE(SocketBind(listener, MakeSockAddr(kLoopback, 0)));
  ASSERT_TRUE(SocketListen(listener, 4));
  SockAddrIn la;
  ASSERT_TRUE(SocketGetLocalAddr(listener, &la));

  Socket c = SocketCreateTcp();
  ASSERT_TRUE(SocketSetNonBlocking(c, true));
  NetError err;
  // A connect on a non-blocking socket may finish at once or still be under way; both are fine,
  // and the poll below waits for the end of it.
  if (!SocketConnect(c, la, &err)) {
    EXPECT_EQ(err, kNetInProgress);
  }
  // The exact comparison also requires that the error bit is not set.
  EXPECT_EQ(SocketPoll(c, kReadyWrite | kReadyError, 2000), unsigned(kReadyWrite));
  EXPECT_EQ(SocketPendingError(c), kNetOk);

  // A waiting connection makes the listener readable, so the accept that follows does not block.
  EXPECT_EQ(SocketPoll(listener, kReadyRead, 2000), unsigned(kReadyRead));
  Socket server = SocketAccept(listener, nullptr, &err);
  ASSERT_NE(server, kInvalidSocket);
  char buf[16];
  EXPECT_EQ(SocketRecv(c, buf, sizeof(buf), &err), -1);
  EXPECT_EQ(err, kNetWouldBlock);
  EXPECT_EQ(SocketPoll(c, kReadyRead), 0u);  // zero time-out: nothing yet
  EXPECT_EQ(SocketSend(server, "ping", 4, &err), 4);
  EXPECT_EQ(SocketPoll(c, kReadyRead, 2000), unsigned(kReadyRead));
  EXPECT_EQ(SocketRecv(c, buf, sizeof(buf), &err), 4);
  SocketClose(server);
  // The peer's close makes the socket readable. The receive then gives -1 with kNetClosed, so the
  // end of the stream is not mistaken for "nothing yet".
  EXPECT_EQ(SocketPoll(c, kReadyRead, 2000), unsigned(kReadyRead));
  EXPECT_EQ(SocketRecv(c, buf, sizeof(buf), &err), -1);
  EXPECT_EQ(err, kNetClosed);
  SocketClose(c);

  // A connect to a closed port fails through the error readiness.
  const uint16_t port = NetToHost16(la.port);
  // The port number was saved first; with the listener gone, nothing accepts on it any more.
  SocketClose(listener);
  Socket d = SocketCreateTcp();
  SocketSetNonBlocking(d, true);
  // The refusal may come from the connect itself or later through the poll, and either way has to
  // end as kNetConnRefused.
  if (!SocketConnect(d, MakeSockAddr(kLoopback, port), &err) && err == kNetInProgress) {
    // Masked to the error bit, because a failed connect may be reported as writable too.
    EXPECT_EQ(SocketPoll(d, kReadyWrite | kReadyError, 2000) & kReadyError, unsigned(kReadyError));
    EXPECT_EQ(SocketPendingError(d), kNetConnRefused);
  } else {
    EXPECT_EQ(err, kNetConnRefused);
  }
  SocketClose(d);
}

TEST(Net, Names) {
  uint32_t ips[8];
  ASSERT_EQ(ResolveHostIPv4("127.0.0.1", ips, 8), 1u);
  EXPECT_EQ(ips[0], kLoopback);
  // A null name finds no address instead of failing some other way.
  EXPECT_EQ(ResolveHostIPv4(nullptr, ips, 8), 0u);
  const size_t n = LocalIPv4Addresses(ips, 8);
  bool loopback = false;
  // The position of loopback in the list is not fixed, so the whole result is searched.
  for (size_t i = 0; i < n; ++i) loopback = loopback || ips[i] == kLoopback;
  EXPECT_TRUE(loopback);
  char name[256];
  EXPECT_TRUE(HostName(name, sizeof(name)));
  EXPECT_GT(std::strlen(name), 0u);
}

}  // namespace
