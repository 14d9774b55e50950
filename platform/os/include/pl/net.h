// BSD sockets for the game's transport and the online-service modules.
//
// Addresses are IPv4 only and travel as SockAddrIn, the 16-byte socket
// address with port and address in network byte order. Every call is
// non-throwing; failures come back as NetError values (or as a negative
// result where a byte count is expected, with the error in *error).
#pragma once

#include <cstddef>
#include <cstdint>

#include "pl/export.h"

namespace pl {

using Socket = int;
constexpr Socket kInvalidSocket = -1;

constexpr uint16_t kAfInet = 2;

// The IPv4 socket address as it sits in memory: family, port (network
// order), address (network order), eight zero bytes.
struct SockAddrIn {
  uint16_t family = kAfInet;
  uint16_t port = 0;
  uint32_t addr = 0;
  uint8_t zero[8] = {};
};
static_assert(sizeof(SockAddrIn) == 16, "IPv4 socket address is 16 bytes");

enum NetError : int {
  kNetOk = 0,
  kNetWouldBlock = 1,   // nothing waiting / the send buffer is full
  kNetConnReset = 2,    // the peer's port was unreachable (an earlier send bounced)
  kNetMsgSize = 3,      // the datagram was longer than the buffer (its rest is lost)
  kNetInProgress = 4,   // a non-blocking connect is under way
  kNetConnRefused = 5,  // a stream connect was refused
  kNetNotConnected = 6,
  kNetAddrInUse = 7,
  kNetTimedOut = 8,
  kNetClosed = 9,       // a stream peer closed the connection (recv gave 0)
  kNetOther = 10,
};

// Host order <-> network order.
PL_API uint16_t HostToNet16(uint16_t v);
PL_API uint32_t HostToNet32(uint32_t v);
PL_API uint16_t NetToHost16(uint16_t v);
PL_API uint32_t NetToHost32(uint32_t v);
// An address from host-order parts.
PL_API SockAddrIn MakeSockAddr(uint32_t hostOrderIp, uint16_t hostOrderPort);

// Start-up and clean-up of the socket library: reference counted, nothing
// else to do on this system.
PL_API bool NetStartup();
PL_API void NetCleanup();

// ---- sockets
PL_API Socket SocketCreateUdp();
PL_API Socket SocketCreateTcp();
PL_API void SocketClose(Socket s);
PL_API bool SocketSetNonBlocking(Socket s, bool on);
PL_API bool SocketSetBroadcast(Socket s, bool on);
PL_API bool SocketSetReuseAddr(Socket s, bool on);
// The kernel's receive buffer size in bytes.
PL_API bool SocketSetReceiveBuffer(Socket s, int bytes);
// Binds to the address; *error gets the reason of a failure.
PL_API bool SocketBind(Socket s, const SockAddrIn& addr, NetError* error = nullptr);
// The address the socket is bound to.
PL_API bool SocketGetLocalAddr(Socket s, SockAddrIn* out);

// Datagrams. SendTo answers the bytes sent, or -1 with *error set. A
// datagram refused earlier because the peer's port was unreachable is
// reported by the next RecvFrom as kNetConnReset together with that peer's
// address (or by SendTo on a connected socket).
PL_API int SocketSendTo(Socket s, const void* data, size_t length, const SockAddrIn& to, NetError* error);
// Test aid, off unless set: SocketSendTo drops this share (0..1) of the
// datagrams it is given, answering as if they were sent, so that runs
// across processes can be tried with loss. A negative share restores the
// environment's ORV_TEST_DATAGRAM_LOSS (read once; unset means none).
PL_API void SetDatagramLossForTests(double share);
PL_API double GetDatagramLossForTests();
// Answers the datagram's length (0 is a valid, empty datagram) with *from
// set, or -1 with *error: kNetWouldBlock when nothing is waiting,
// kNetConnReset with *from set to the unreachable peer, kNetMsgSize when
// the datagram did not fit (it is consumed), anything else for failures.
PL_API int SocketRecvFrom(Socket s, void* buffer, size_t capacity, SockAddrIn* from, NetError* error);

// Streams.
// Starts a connect; a non-blocking socket answers false with kNetInProgress.
PL_API bool SocketConnect(Socket s, const SockAddrIn& to, NetError* error);
PL_API bool SocketListen(Socket s, int backlog);
PL_API Socket SocketAccept(Socket s, SockAddrIn* from, NetError* error);
// Bytes sent / received, or -1 with *error. Recv answers -1 with kNetClosed
// when the peer closed the stream in order.
PL_API int SocketSend(Socket s, const void* data, size_t length, NetError* error);
PL_API int SocketRecv(Socket s, void* buffer, size_t capacity, NetError* error);

// Readiness without waiting (time-out 0) or with a time-out in ms.
enum SocketReady : unsigned {
  kReadyRead = 1,      // data (or a connection, or the peer's close) waiting
  kReadyWrite = 2,     // a send would not block; a pending connect succeeded
  kReadyError = 4,     // a pending connect failed, or the socket has an error
};
PL_API unsigned SocketPoll(Socket s, unsigned wanted, uint32_t timeoutMs = 0);
// The pending error of the socket (for example after a failed connect).
PL_API NetError SocketPendingError(Socket s);

// ---- names
// Resolves a host name or dotted address to IPv4 addresses (host order);
// answers how many were stored (at most capacity).
PL_API size_t ResolveHostIPv4(const char* name, uint32_t* out, size_t capacity);
// The machine's own IPv4 addresses (host order), loopback included, in the
// order the system lists its interfaces; answers how many were stored.
PL_API size_t LocalIPv4Addresses(uint32_t* out, size_t capacity);
// The machine's host name.
PL_API bool HostName(char* buffer, size_t capacity);

}  // namespace pl
