// BSD sockets behind pl/net.h.
//
// Datagram sockets are created with IP_RECVERR so that an ICMP "port
// unreachable" answer to an earlier send is reported like the stream
// library of other systems does: the next receive fails with a reset and
// names the unreachable peer (read back from the socket's error queue).
#include "pl/net.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <linux/errqueue.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace pl {
namespace {

std::atomic<int> g_netUsers{0};

// Port and address are already in network byte order in SockAddrIn, so they are copied without
// swapping. FromSys does the same in reverse.
sockaddr_in ToSys(const SockAddrIn& a) {
  sockaddr_in s;
  std::memset(&s, 0, sizeof(s));
  s.sin_family = AF_INET;
  s.sin_port = a.port;
  s.sin_addr.s_addr = a.addr;
  return s;
}

SockAddrIn FromSys(const sockaddr_in& s) {
  SockAddrIn a;
  a.family = kAfInet;
  a.port = s.sin_port;
  a.addr = s.sin_addr.s_addr;
  return a;
}

// Reduces errno to the library's own codes; whatever has no case here, such as EHOSTUNREACH,
// becomes kNetOther.
NetError MapErrno(int e) {
  switch (e) {
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    // Where both names have the same value, as on Linux, a second case label would not compile.
    case EWOULDBLOCK:
#endif
      return kNetWouldBlock;
    case ECONNRESET:
    case EPIPE:
      return kNetConnReset;
    case EMSGSIZE:
      return kNetMsgSize;
    case EINPROGRESS:
    case EALREADY:
      return kNetInProgress;
    case ECONNREFUSED:
      return kNetConnRefused;
    case ENOTCONN:
      return kNetNotConnected;
    case EADDRINUSE:
      return kNetAddrInUse;
    case ETIMEDOUT:
      return kNetTimedOut;
    default:
      return kNetOther;
  }
}

void SetError(NetError* out, NetError e) {
  if (out) *out = e;
}

// Errors that an ICMP answer to an earlier datagram can leave on a socket with IP_RECVERR.
// EMSGSIZE is ambiguous: it can also mean that the datagram being sent is too large, so
// SocketSendTo treats it separately.
bool IsIcmpReachError(int e) {
  return e == ECONNREFUSED || e == EHOSTUNREACH || e == ENETUNREACH || e == EHOSTDOWN || e == ENETDOWN ||
         e == EPROTO || e == EMSGSIZE;
}

// Reads one entry of the socket's error queue. Answers true with *errnoOut
// and *peer (the original destination of the bounced datagram) when there
// was one.
bool ReadErrorQueue(Socket s, int* errnoOut, SockAddrIn* peer) {
  sockaddr_in name;
  std::memset(&name, 0, sizeof(name));
  // The control messages are read in place as cmsghdr, so the buffer needs that type's alignment.
  alignas(cmsghdr) char control[512];
  char data[64];
  iovec iov{data, sizeof(data)};
  msghdr msg;
  std::memset(&msg, 0, sizeof(msg));
  msg.msg_name = &name;
  msg.msg_namelen = sizeof(name);
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof(control);
  ssize_t r;
  do {
    // Each successful call takes one entry off the queue, which is why SocketRecvFrom can loop on
    // it without seeing the same report twice.
    r = recvmsg(s, &msg, MSG_ERRQUEUE | MSG_DONTWAIT);
  } while (r < 0 && errno == EINTR);
  if (r < 0) return false;
  // Stays 0 when the entry carries no IP_RECVERR record. The function still answers true, because
  // an entry was consumed.
  int err = 0;
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
    if (c->cmsg_level == SOL_IP && c->cmsg_type == IP_RECVERR) {
      sock_extended_err ee;
      std::memcpy(&ee, CMSG_DATA(c), sizeof(ee));
      err = static_cast<int>(ee.ee_errno);
    }
  }
  *errnoOut = err;
  *peer = FromSys(name);
  return true;
}

}  // namespace

uint16_t HostToNet16(uint16_t v) { return htons(v); }
uint32_t HostToNet32(uint32_t v) { return htonl(v); }
uint16_t NetToHost16(uint16_t v) { return ntohs(v); }
uint32_t NetToHost32(uint32_t v) { return ntohl(v); }

// Takes host order and stores network order: 0x7F000001 with port 80 becomes the bytes 7F 00 00 01
// and 00 50.
SockAddrIn MakeSockAddr(uint32_t hostOrderIp, uint16_t hostOrderPort) {
  SockAddrIn a;
  a.addr = htonl(hostOrderIp);
  a.port = htons(hostOrderPort);
  return a;
}

bool NetStartup() {
  g_netUsers.fetch_add(1);
  return true;
}

// The compare-and-swap loop keeps the count from going below zero, so a surplus cleanup changes
// nothing. A failed exchange reloads expected, and the test runs again.
void NetCleanup() {
  int expected = g_netUsers.load();
  while (expected > 0 && !g_netUsers.compare_exchange_weak(expected, expected - 1)) {
  }
}

Socket SocketCreateUdp() {
  Socket s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (s < 0) return kInvalidSocket;
  int on = 1;
  // Without this option an unconnected socket is not told of ICMP errors, and SocketRecvFrom would
  // have no queue to read the peer from.
  setsockopt(s, SOL_IP, IP_RECVERR, &on, sizeof(on));
  return s;
}

Socket SocketCreateTcp() {
  Socket s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  return s < 0 ? kInvalidSocket : s;
}

void SocketClose(Socket s) {
  if (s >= 0) close(s);
}

bool SocketSetNonBlocking(Socket s, bool on) {
  // The current flags are read first so that only O_NONBLOCK changes.
  int flags = fcntl(s, F_GETFL, 0);
  if (flags < 0) return false;
  flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  return fcntl(s, F_SETFL, flags) == 0;
}

bool SocketSetBroadcast(Socket s, bool on) {
  int v = on ? 1 : 0;
  return setsockopt(s, SOL_SOCKET, SO_BROADCAST, &v, sizeof(v)) == 0;
}

bool SocketSetReuseAddr(Socket s, bool on) {
  int v = on ? 1 : 0;
  return setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &v, sizeof(v)) == 0;
}

bool SocketSetReceiveBuffer(Socket s, int bytes) {
  return bytes > 0 && setsockopt(s, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof(bytes)) == 0;
}

bool SocketBind(Socket s, const SockAddrIn& addr, NetError* error) {
  sockaddr_in sa = ToSys(addr);
  if (bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) == 0) {
    SetError(error, kNetOk);
    return true;
  }
  SetError(error, MapErrno(errno));
  return false;
}

bool SocketGetLocalAddr(Socket s, SockAddrIn* out) {
  sockaddr_in sa;
  socklen_t len = sizeof(sa);
  // The family is checked because the conversion is valid only for an IPv4 address.
  if (getsockname(s, reinterpret_cast<sockaddr*>(&sa), &len) != 0 || sa.sin_family != AF_INET) return false;
  *out = FromSys(sa);
  return true;
}

namespace {

// The share of datagrams dropped on purpose, in millionths; -1 until read
// from the environment.
std::atomic<int64_t> g_lossMillionths{-1};
// Shared by all sending threads. It must not start at zero, since xorshift turns zero into zero
// forever.
std::atomic<uint64_t> g_lossState{0x9E3779B97F4A7C15ull};

// Reads a share from 0 to 1: "0.25" gives 250000, and 1 or more gives 1000000. Unset, empty,
// negative or non-numeric text gives 0.
int64_t LossFromEnvironment() {
  const char* text = std::getenv("ORV_TEST_DATAGRAM_LOSS");
  if (!text || !*text) return 0;
  const double v = std::strtod(text, nullptr);
  // Written as a negation so that NaN, which fails every comparison, also counts as no loss.
  if (!(v > 0)) return 0;
  return v >= 1 ? 1000000 : static_cast<int64_t>(v * 1e6);
}

// The environment is read on first use and the result kept; later changes to the variable go
// unseen until SetDatagramLossForTests resets the value to -1.
int64_t LossMillionths() {
  int64_t v = g_lossMillionths.load(std::memory_order_relaxed);
  if (v < 0) {
    v = LossFromEnvironment();
    g_lossMillionths.store(v, std::memory_order_relaxed);
  }
  return v;
}

bool DropThisDatagram() {
  const int64_t share = LossMillionths();
  if (share <= 0) return false;
  // xorshift: cheap, and good enough to spread the losses.
  uint64_t x = g_lossState.load(std::memory_order_relaxed);
  uint64_t next;
  // The exchange gives each thread its own step of the sequence. When another thread got in
  // between, x is reloaded and the step computed again.
  do {
    next = x;
    next ^= next << 13;
    next ^= next >> 7;
    next ^= next << 17;
  } while (!g_lossState.compare_exchange_weak(x, next, std::memory_order_relaxed));
  // With a share of 250000, remainders 0 to 249999 drop the datagram, about one in four; 1000000
  // drops every one.
  return static_cast<int64_t>(next % 1000000u) < share;
}

}  // namespace

void SetDatagramLossForTests(double share) {
  if (share < 0) {
    // A negative share hands the decision back to the environment, which is read again at the next
    // use.
    g_lossMillionths.store(-1);
  } else {
    g_lossMillionths.store(share >= 1 ? 1000000 : static_cast<int64_t>(share * 1e6));
  }
}

double GetDatagramLossForTests() { return static_cast<double>(LossMillionths()) / 1e6; }

int SocketSendTo(Socket s, const void* data, size_t length, const SockAddrIn& to, NetError* error) {
  // A dropped datagram is reported as fully sent, because the sender would not notice a real loss
  // on the network either.
  if (DropThisDatagram()) {
    SetError(error, kNetOk);
    return static_cast<int>(length);
  }
  sockaddr_in sa = ToSys(to);
  // A bounce reported for an earlier datagram may surface here instead of
  // on the next receive; that datagram was not sent, so try it once more
  // (the bounce stays in the error queue for the receive to report).
  for (int attempt = 0; attempt < 2; ++attempt) {
    ssize_t r;
    do {
      r = sendto(s, data, length, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
    } while (r < 0 && errno == EINTR);
    if (r >= 0) {
      SetError(error, kNetOk);
      return static_cast<int>(r);
    }
    int e = errno;
    // EMSGSIZE is left out because it can concern this very datagram, and a second try would fail
    // the same way.
    if (attempt == 0 && IsIcmpReachError(e) && e != EMSGSIZE) continue;
    // A refusal is reported as a reset here, though MapErrno has its own code for it, so that send
    // and receive name an unreachable peer alike.
    SetError(error, e == ECONNREFUSED ? kNetConnReset : MapErrno(e));
    return -1;
  }
  SetError(error, kNetOther);
  return -1;
}

// Never blocks, whatever the mode of the socket; an empty socket gives kNetWouldBlock. On a reset,
// from holds the unreachable peer instead of a sender.
int SocketRecvFrom(Socket s, void* buffer, size_t capacity, SockAddrIn* from, NetError* error) {
  for (;;) {
    sockaddr_in sa;
    std::memset(&sa, 0, sizeof(sa));
    socklen_t len = sizeof(sa);
    ssize_t r;
    do {
      // MSG_TRUNC makes the call return the datagram's real length even when it does not fit.
      r = recvfrom(s, buffer, capacity, MSG_TRUNC | MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&sa), &len);
    } while (r < 0 && errno == EINTR);
    if (r >= 0) {
      if (from) *from = FromSys(sa);
      // A 1500-byte datagram read into 1200 bytes returns 1500 and fails here. It is already off
      // the queue, so its tail is lost, but from names its sender.
      if (static_cast<size_t>(r) > capacity) {
        SetError(error, kNetMsgSize);
        return -1;
      }
      SetError(error, kNetOk);
      return static_cast<int>(r);
    }
    int e = errno;
    // EAGAIN goes on to the error queue too: a send may already have taken the pending error while
    // its entry still waits there.
    if (e != EAGAIN && e != EWOULDBLOCK && !IsIcmpReachError(e)) {
      SetError(error, MapErrno(e));
      return -1;
    }
    // Look for a bounced datagram in the error queue: a reset names its peer.
    int qerr = 0;
    SockAddrIn peer;
    if (ReadErrorQueue(s, &qerr, &peer)) {
      if (qerr == ECONNREFUSED) {
        if (from) *from = peer;
        SetError(error, kNetConnReset);
        return -1;
      }
      continue;  // other unreachable reports carry nothing for us
    }
    if (e == ECONNREFUSED) {
      // A connected socket: the peer is the one it is connected to.
      sockaddr_in p;
      socklen_t plen = sizeof(p);
      if (from && getpeername(s, reinterpret_cast<sockaddr*>(&p), &plen) == 0) *from = FromSys(p);
      SetError(error, kNetConnReset);
      return -1;
    }
    if (e == EAGAIN || e == EWOULDBLOCK) {
      SetError(error, kNetWouldBlock);
      return -1;
    }
    // Another unreachable report without a queue entry: nothing to hand on.
  }
}

// On a non-blocking socket false with kNetInProgress is the normal start of a connect. SocketPoll
// then tells when it is decided, and SocketPendingError how.
bool SocketConnect(Socket s, const SockAddrIn& to, NetError* error) {
  sockaddr_in sa = ToSys(to);
  int r;
  do {
    r = connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
  } while (r < 0 && errno == EINTR);
  if (r == 0) {
    SetError(error, kNetOk);
    return true;
  }
  SetError(error, MapErrno(errno));
  return false;
}

bool SocketListen(Socket s, int backlog) { return listen(s, backlog) == 0; }

Socket SocketAccept(Socket s, SockAddrIn* from, NetError* error) {
  sockaddr_in sa;
  socklen_t len = sizeof(sa);
  int r;
  do {
    // The accepted socket does not inherit non-blocking mode from the listener on Linux; a caller
    // who wants it must set it.
    r = accept4(s, reinterpret_cast<sockaddr*>(&sa), &len, SOCK_CLOEXEC);
  } while (r < 0 && errno == EINTR);
  if (r < 0) {
    SetError(error, MapErrno(errno));
    return kInvalidSocket;
  }
  if (from) *from = FromSys(sa);
  SetError(error, kNetOk);
  return r;
}

int SocketSend(Socket s, const void* data, size_t length, NetError* error) {
  ssize_t r;
  do {
    // MSG_NOSIGNAL turns a write to a closed connection into EPIPE, reported as a reset, instead
    // of a SIGPIPE that would end the process. Fewer bytes than asked may be sent, so the caller
    // must go on from the returned count.
    r = send(s, data, length, MSG_NOSIGNAL);
  } while (r < 0 && errno == EINTR);
  if (r < 0) {
    SetError(error, MapErrno(errno));
    return -1;
  }
  SetError(error, kNetOk);
  return static_cast<int>(r);
}

int SocketRecv(Socket s, void* buffer, size_t capacity, NetError* error) {
  ssize_t r;
  do {
    r = recv(s, buffer, capacity, 0);
  } while (r < 0 && errno == EINTR);
  if (r < 0) {
    SetError(error, MapErrno(errno));
    return -1;
  }
  // Zero bytes mean that the peer has finished sending, reported as kNetClosed. With a capacity of
  // 0 the result says nothing about the peer, so it stays a plain 0.
  if (r == 0 && capacity > 0) {
    SetError(error, kNetClosed);
    return -1;
  }
  SetError(error, kNetOk);
  return static_cast<int>(r);
}

unsigned SocketPoll(Socket s, unsigned wanted, uint32_t timeoutMs) {
  pollfd p;
  p.fd = s;
  p.events = 0;
  if (wanted & kReadyRead) p.events |= POLLIN;
  if (wanted & kReadyWrite) p.events |= POLLOUT;
  p.revents = 0;
  int r;
  do {
    // The timeout is capped because poll takes a signed int and waits forever on a negative one:
    // 0xFFFFFFFF would become -1.
    r = poll(&p, 1, static_cast<int>(timeoutMs > 0x7FFFFFFFu ? 0x7FFFFFFF : timeoutMs));
  } while (r < 0 && errno == EINTR);
  // A timeout gives 0. A failing poll gives kReadyError, but only to a caller who asked for it.
  if (r <= 0) return r < 0 ? (wanted & kReadyError) : 0;
  unsigned out = 0;
  // A hang-up counts as readable so that the caller reads on and finds the end of the stream.
  if ((p.revents & (POLLIN | POLLHUP)) && (wanted & kReadyRead)) out |= kReadyRead;
  if ((p.revents & POLLOUT) && (wanted & kReadyWrite)) out |= kReadyWrite;
  if (p.revents & (POLLERR | POLLNVAL)) {
    out |= (wanted & kReadyError);
    // A failed connect is not writable.
    out &= ~static_cast<unsigned>(kReadyWrite);
  }
  return out;
}

// Reading SO_ERROR also clears it, so one failure is reported once and the next call can return
// kNetOk.
NetError SocketPendingError(Socket s) {
  int e = 0;
  socklen_t len = sizeof(e);
  if (getsockopt(s, SOL_SOCKET, SO_ERROR, &e, &len) != 0) return kNetOther;
  return e == 0 ? kNetOk : MapErrno(e);
}

// Fills out with distinct addresses in host byte order, in the resolver's order, and returns how
// many. Failure gives 0. The lookup can block for as long as the resolver takes.
size_t ResolveHostIPv4(const char* name, uint32_t* out, size_t capacity) {
  if (!name) return 0;
  addrinfo hints;
  std::memset(&hints, 0, sizeof(hints));
  hints.ai_family = AF_INET;
  // Naming one socket type keeps getaddrinfo from listing every address once per type.
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* res = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &res) != 0 || !res) return 0;
  size_t n = 0;
  for (addrinfo* a = res; a; a = a->ai_next) {
    if (a->ai_family != AF_INET || a->ai_addrlen < sizeof(sockaddr_in)) continue;
    uint32_t ip = ntohl(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr);
    bool seen = false;
    for (size_t i = 0; i < n && i < capacity; ++i) seen = seen || out[i] == ip;
    if (seen) continue;
    // Tested only after the duplicate check; further new addresses are left out without notice.
    if (n == capacity) break;
    out[n++] = ip;
  }
  freeaddrinfo(res);
  return n;
}

size_t LocalIPv4Addresses(uint32_t* out, size_t capacity) {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return 0;
  size_t n = 0;
  for (ifaddrs* i = list; i; i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP)) continue;
    if (n == capacity) break;
    out[n++] = ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
  }
  freeifaddrs(list);
  return n;
}

bool HostName(char* buffer, size_t capacity) {
  if (!buffer || capacity == 0) return false;
  if (gethostname(buffer, capacity) != 0) return false;
  // POSIX does not promise a terminator when the name was cut to fit, so one is forced into the
  // last byte.
  buffer[capacity - 1] = 0;
  return true;
}

}  // namespace pl
