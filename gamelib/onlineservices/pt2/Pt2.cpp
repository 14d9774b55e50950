/*
 * Drives connections over one polled UDP socket, from challenge handshake to orderly close. A poll
 * reads each waiting datagram into Pt2Datagram, which passes raw messages to the application,
 * control types to Pt2Control and numbered types to Pt2Reliable; that one restores serial order
 * before Pt2Handle moves the state machine. Numbered sends go through Pt2SendReliable, which keeps
 * them in unacked until the peer's ack covers them, while Pt2Timers resends, acknowledges and
 * expires. Closing moves a connection from the socket's map to its toFree list, and the list is
 * emptied only at callback depth 0, so code further up the stack can still read the connection.
 */
#include "gamelib/onlineservices/pt2/Pt2.h"

#include <atomic>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "gamelib/onlineservices/util/OlsClock.h"
#include "pl/net.h"
#include "pl/random.h"

namespace OnlineSvc {

namespace {

constexpr uint8_t kPt2Magic = 0xFE;
// Two magic bytes, the type, a 2-byte serial and a 2-byte ack. Control datagrams carry only the
// first three bytes.
constexpr int kPt2HeaderSize = 7;
// Limits an acceptor's handshake; the wait for the application's answer is exempt.
constexpr uint32_t kPt2AcceptorTimeoutMs = 60000;
constexpr uint32_t kPt2KeepAliveMs = 30000;
constexpr uint32_t kPt2ResendMs = 1000;
// An ack waits this long for a reliable message that can carry it in its header.
constexpr uint32_t kPt2AckDelayMs = 100;
// A soft close whose peer never answers ends after this long.
constexpr uint32_t kPt2ClosingLimitMs = 30000;

// The numeric ranges matter: Pt2Datagram treats 0 to 7 as numbered messages with the full header
// and 100 to 104 as control datagrams, which are neither numbered nor resent.
enum Pt2Type : uint8_t {
  kPt2Data = 0,
  kPt2Challenge = 1,
  kPt2ResponseChallenge = 2,
  kPt2Response = 3,
  kPt2Accept = 4,
  kPt2Reject = 5,
  kPt2Close = 6,
  kPt2KeepAlive = 7,
  kPt2Ack = 100,
  kPt2Nack = 101,
  kPt2PingType = 102,
  kPt2Pong = 103,
  kPt2Closed = 104,
};

// The order matters: code compares with < kPt2StateConnected to mean "still connecting" and <=
// kPt2AwaitingApplication for the public connecting state. A new state has to keep these ranges
// intact.
enum Pt2State : int {
  kPt2InitiatorSentChallenge = 0,
  kPt2InitiatorSentResponse = 1,
  kPt2AcceptorCreated = 2,
  kPt2AcceptorSentResponse = 3,
  kPt2AwaitingApplication = 4,
  kPt2StateConnected = 5,
  kPt2StateClosing = 6,
  kPt2StateClosed = 7,
};

// The default shared secret; the online settings may replace it.
std::mutex g_pt2SecretLock;
std::string g_pt2Secret = "5da74de41c84ce901a96a06d543ffb10";
std::atomic<uint16_t> g_pt2FirstSerial{0};

// Copies under the lock, so a response is computed with one whole secret even if it is replaced
// meanwhile.
std::string Pt2Secret() {
  std::lock_guard<std::mutex> g(g_pt2SecretLock);
  return g_pt2Secret;
}

// Serves both directions: sent messages waiting in unacked and early arrivals waiting in stored.
// lastSend matters only for the sent ones.
struct Pt2Message {
  uint16_t serial = 0;
  uint8_t type = 0;
  std::vector<uint8_t> payload;
  uint32_t lastSend = 0;
  // Buffer use counts the header too, so an empty message still costs 7 bytes and a 100-byte one
  // costs 107.
  size_t Cost() const { return payload.size() + kPt2HeaderSize; }
};

uint64_t Pt2Key(uint32_t ip, uint16_t port) { return (static_cast<uint64_t>(ip) << 16) | port; }

// The remainder is 0 to 93, which gives the printable characters 33 to 126 without the space.
char Pt2RandomChar() { return static_cast<char>(33 + pl::RandomU32() % 94); }

// The parity character at an odd position, from its left neighbour.
char Pt2ParityChar(char left, size_t position) {
  // For '!' (33) at position 1: 231 + 13 + 5 = 249, remainder 61, so the result is 94, '^'. Both
  // peers need the same arithmetic or each other's challenges look malformed.
  return static_cast<char>(33 + (static_cast<unsigned char>(left) * 7u + position * 13u + 5u) % 94u);
}

bool Pt2Printable(char c) { return static_cast<unsigned char>(c) >= 33 && static_cast<unsigned char>(c) <= 126; }

}  // namespace

// One peer's state, owned by the socket's conns map while live and by toFree once closed. Pointers
// handed to the application are borrowed from there.
struct PT2Connection {
  PT2Socket* socket = nullptr;
  uint32_t ip = 0;
  uint16_t port = 0;
  int state = 0;
  bool initiator = false;
  int connectResult = -1;
  uint32_t startTime = 0;
  // For an initiator, 0 means the handshake has no time limit.
  uint32_t timeoutMs = 0;
  PT2ConnCallbacks cb;
  // Held back until the acceptor has answered the challenge, then sent behind the response.
  std::vector<uint8_t> initialMessage;
  std::string challenge;
  // Sent reliable messages in serial order, the oldest in front; outUsed is the sum of their
  // costs.
  std::deque<Pt2Message> unacked;
  size_t outUsed = 0;
  std::vector<Pt2Message> stored;  // out of order, in serial order
  size_t inUsed = 0;
  uint16_t nextSerial = 0;
  // The next serial to handle from the peer. It also goes out as the ack value, meaning that
  // everything before it has arrived.
  uint16_t expected = 0;
  // Time of the last send of any kind except a pong; the keep-alive is measured from it.
  uint32_t lastSend = 0;
  uint32_t lastReliableSend = 0;
  uint32_t closingSince = 0;
  uint32_t responseSentAt = 0;
  bool ackPending = false;
  // When the pending ack was first raised; later arrivals do not move it.
  uint32_t ackRaised = 0;
  bool rejected = false;
};

struct PT2Socket {
  pl::Socket sock = pl::kInvalidSocket;
  uint32_t ip = 0;
  uint16_t port = 0;
  int outSize = kPT2DefaultBufferSize;
  int inSize = kPT2DefaultBufferSize;
  std::map<uint64_t, std::unique_ptr<PT2Connection>> conns;
  // Closed connections, kept alive until no callback is running.
  std::vector<std::unique_ptr<PT2Connection>> toFree;
  // Number of nested callbacks or guarded calls. Above 0, nothing in toFree may be freed and the
  // socket may not be deleted.
  int depth = 0;
  bool closeRequested = false;
  PT2SocketCallbacks cb;
  std::function<bool(const uint8_t*, int, uint32_t, uint16_t)> filter;
};

namespace {

// Raises the socket's callback depth for the life of a callback.
struct Pt2Depth {
  explicit Pt2Depth(PT2Socket* s) : s(s) { ++s->depth; }
  ~Pt2Depth() { --s->depth; }
  PT2Socket* s;
};

// Does nothing inside a callback; a later call at depth 0 does the freeing.
void Pt2FreeClosed(PT2Socket* s) {
  if (s->depth == 0) s->toFree.clear();
}

void Pt2DestroySocket(PT2Socket* s);

void Pt2SocketFailed(PT2Socket* s);

// Sends one datagram when the socket is writable now; a datagram that is
// not sent is lost like any other (reliable ones come back by the timer).
void Pt2Transmit(PT2Socket* s, const uint8_t* data, size_t length, uint32_t ip, uint16_t port) {
  if (s->sock == pl::kInvalidSocket) return;
  // The filter sees the final bytes, and a refusal looks to the rest of the code like loss on the
  // network.
  if (s->filter && !s->filter(data, static_cast<int>(length), ip, port)) return;
  if (!(pl::SocketPoll(s->sock, pl::kReadyWrite, 0) & pl::kReadyWrite)) return;
  pl::NetError err = pl::kNetOk;
  if (pl::SocketSendTo(s->sock, data, length, pl::MakeSockAddr(ip, port), &err) >= 0) return;
  // These errors concern one datagram or one peer, so the other connections on the socket carry
  // on.
  if (err == pl::kNetWouldBlock || err == pl::kNetMsgSize || err == pl::kNetConnReset || err == pl::kNetTimedOut)
    return;
  Pt2SocketFailed(s);
}

void Pt2SendControl(PT2Connection* c, uint8_t type, const uint8_t* payload, size_t length) {
  std::vector<uint8_t> d = {kPt2Magic, kPt2Magic, type};
  d.insert(d.end(), payload, payload + length);
  Pt2Transmit(c->socket, d.data(), d.size(), c->ip, c->port);
  c->lastSend = OlsTickNow();
}

// Takes an address instead of a connection, since it also answers peers for which there is none.
void Pt2SendClosedTo(PT2Socket* s, uint32_t ip, uint16_t port) {
  const uint8_t d[3] = {kPt2Magic, kPt2Magic, kPt2Closed};
  Pt2Transmit(s, d, sizeof(d), ip, port);
}

// Used for first sends and resends alike. The ack is read from expected at this moment, so a
// resend carries the current value and not the one from its first sending.
void Pt2TransmitReliable(PT2Connection* c, Pt2Message& m) {
  std::vector<uint8_t> d = {kPt2Magic,
                            kPt2Magic,
                            m.type,
                            static_cast<uint8_t>(m.serial >> 8),
                            static_cast<uint8_t>(m.serial),
                            static_cast<uint8_t>(c->expected >> 8),
                            static_cast<uint8_t>(c->expected)};
  d.insert(d.end(), m.payload.begin(), m.payload.end());
  const uint32_t now = OlsTickNow();
  m.lastSend = now;
  c->lastSend = c->lastReliableSend = now;
  c->ackPending = false;  // the header acknowledged everything
  Pt2Transmit(c->socket, d.data(), d.size(), c->ip, c->port);
}

// Ends a connection: reports it (connected callback with the result while
// connecting, else closed with the reason) and hands it to the free list.
void Pt2Close(PT2Connection* c, int connectResult, int closeReason, bool sendClosed) {
  // Closing twice is harmless, for instance when a callback closes a connection that is already
  // ending.
  if (c->state == kPt2StateClosed) return;
  PT2Socket* s = c->socket;
  if (sendClosed) Pt2SendClosedTo(s, c->ip, c->port);
  const int was = c->state;
  c->state = kPt2StateClosed;
  // The pointer comparison keeps a different connection to the same address from being removed in
  // place of this one.
  auto it = s->conns.find(Pt2Key(c->ip, c->port));
  if (it != s->conns.end() && it->second.get() == c) {
    s->toFree.push_back(std::move(it->second));
    s->conns.erase(it);
  }
  // Without the raised depth, a poll made inside the callback could free c while it is still in
  // use.
  Pt2Depth depth(s);
  // An acceptor that ends before being accepted reports nothing, as its callbacks are only
  // installed by pt2AcceptAttempt.
  if (was >= kPt2StateConnected) {
    if (c->cb.closed) c->cb.closed(c, closeReason);
  } else if (c->initiator) {
    c->connectResult = connectResult;
    if (c->cb.connected) c->cb.connected(c, connectResult, nullptr, 0);
  }
}

// A reliable message: false when the outgoing buffer had no room (the
// connection is then closed).
bool Pt2SendReliable(PT2Connection* c, uint8_t type, const uint8_t* payload, size_t length) {
  Pt2Message m;
  m.type = type;
  m.payload.assign(payload, payload + length);
  // The check comes before a serial is taken, so a refused message leaves no gap. With 65500 of
  // 65536 bytes used, a 29-byte payload (cost 36) still fits and a 30-byte one closes the
  // connection.
  if (c->outUsed + m.Cost() > static_cast<size_t>(c->socket->outSize)) {
    Pt2Close(c, kPT2ConnectBufferFull, kPT2CloseBufferFull, true);
    return false;
  }
  m.serial = c->nextSerial++;
  c->outUsed += m.Cost();
  // Queued before the first transmission, so a datagram lost right away is resent by the timer.
  // True therefore means queued, not delivered.
  c->unacked.push_back(std::move(m));
  Pt2TransmitReliable(c, c->unacked.back());
  return true;
}

void Pt2Acknowledged(PT2Connection* c, uint16_t nextExpected) {
  // Cumulative: one ack releases every older message. With serials 65535, 0 and 1 queued and an
  // ack of 1, the differences are -2, -1 and 0, so the first two go and 1 stays, across the wrap.
  while (!c->unacked.empty() && pt2SerialDiff(c->unacked.front().serial, nextExpected) < 0) {
    c->outUsed -= c->unacked.front().Cost();
    c->unacked.pop_front();
  }
}

void Pt2RaiseAck(PT2Connection* c) {
  // Keeping the first time stops a steady stream of arrivals from postponing the ack again and
  // again.
  if (!c->ackPending) c->ackRaised = OlsTickNow();
  c->ackPending = true;
}

void Pt2SendNack(PT2Connection* c, uint16_t first, uint16_t last) {
  uint8_t p[4] = {static_cast<uint8_t>(first >> 8), static_cast<uint8_t>(first), static_cast<uint8_t>(last >> 8),
                  static_cast<uint8_t>(last)};
  // A single missing serial is sent as 2 bytes, a range as its first and last serial in 4;
  // Pt2Control tells them apart by length.
  Pt2SendControl(c, kPt2Nack, p, first == last ? 2 : 4);
}

void Pt2ProtocolError(PT2Connection* c) { Pt2Close(c, kPT2ConnectProtocolError, kPT2CloseError, true); }

void Pt2PeerClosed(PT2Connection* c) {
  // If this side had already begun closing, the peer's end completes that close and is reported as
  // local. No "closed" goes back, as the peer has ended its side.
  Pt2Close(c, kPT2ConnectRejected, c->state == kPt2StateClosing ? kPT2CloseLocal : kPT2CloseRemote, false);
}

// One reliable message in order.
void Pt2Handle(PT2Connection* c, uint8_t type, const uint8_t* p, size_t n) {
  PT2Socket* s = c->socket;
  switch (type) {
    case kPt2Data:
      // Closing is allowed too: the peer may have sent data before it saw our close message.
      if (c->state != kPt2StateConnected && c->state != kPt2StateClosing) return Pt2ProtocolError(c);
      if (c->cb.received) {
        Pt2Depth depth(s);
        c->cb.received(c, p, static_cast<int>(n), true);
      }
      return;
    case kPt2Challenge: {
      if (c->state != kPt2AcceptorCreated || n < kPT2ChallengeLength) return Pt2ProtocolError(c);
      const std::string response = pt2MakeResponse(reinterpret_cast<const char*>(p), kPT2ChallengeLength);
      c->challenge = pt2MakeChallenge();
      const std::string both = response + c->challenge;
      // The state changes before the send because a full buffer makes the send close the
      // connection; setting it afterwards would overwrite the closed state.
      c->state = kPt2AcceptorSentResponse;
      c->responseSentAt = OlsTickNow();
      Pt2SendReliable(c, kPt2ResponseChallenge, reinterpret_cast<const uint8_t*>(both.data()), both.size());
      return;
    }
    // The payload is the acceptor's 32-character response to our challenge followed by its own
    // 32-character challenge, so both sides prove themselves in three messages.
    case kPt2ResponseChallenge: {
      if (c->state != kPt2InitiatorSentChallenge || n < 2 * kPT2ChallengeLength ||
          !pt2ResponseMatches(c->challenge, reinterpret_cast<const char*>(p), kPT2ChallengeLength))
        return Pt2ProtocolError(c);
      const std::string response = pt2MakeResponse(reinterpret_cast<const char*>(p) + 32, kPT2ChallengeLength);
      std::vector<uint8_t> out(response.begin(), response.end());
      // The application's first message follows the 32 response characters; the acceptor hands it
      // on from offset 32.
      out.insert(out.end(), c->initialMessage.begin(), c->initialMessage.end());
      c->state = kPt2InitiatorSentResponse;
      Pt2SendReliable(c, kPt2Response, out.data(), out.size());
      return;
    }
    case kPt2Response: {
      if (c->state != kPt2AcceptorSentResponse || n < kPT2ChallengeLength ||
          !pt2ResponseMatches(c->challenge, reinterpret_cast<const char*>(p), kPT2ChallengeLength))
        return Pt2ProtocolError(c);
      c->state = kPt2AwaitingApplication;
      // One round trip: from our response and challenge going out to the peer's response coming
      // in. It includes any resend delay.
      const int latency = static_cast<int>(OlsTickNow() - c->responseSentAt);
      if (s->cb.connectAttempt) {
        Pt2Depth depth(s);
        s->cb.connectAttempt(s, c, c->ip, c->port, latency, p + 32, static_cast<int>(n - 32));
      } else {
        // With no handler installed, nobody could answer the attempt, so it is turned down at
        // once.
        pt2RejectAttempt(c, nullptr, 0);
      }
      return;
    }
    case kPt2Accept:
      if (c->state != kPt2InitiatorSentResponse) return Pt2ProtocolError(c);
      c->state = kPt2StateConnected;
      c->connectResult = kPT2ConnectSuccess;
      if (c->cb.connected) {
        Pt2Depth depth(s);
        c->cb.connected(c, kPT2ConnectSuccess, nullptr, 0);
      }
      return;
    // Repeats the steps of Pt2Close by hand because the peer's reject message has to reach the
    // connected callback, and Pt2Close passes an empty one.
    case kPt2Reject: {
      if (c->state != kPt2InitiatorSentResponse) return Pt2ProtocolError(c);
      Pt2SendClosedTo(s, c->ip, c->port);
      c->state = kPt2StateClosed;
      c->connectResult = kPT2ConnectRejected;
      auto it = s->conns.find(Pt2Key(c->ip, c->port));
      if (it != s->conns.end()) {
        s->toFree.push_back(std::move(it->second));
        s->conns.erase(it);
      }
      if (c->cb.connected) {
        Pt2Depth depth(s);
        c->cb.connected(c, kPT2ConnectRejected, p, static_cast<int>(n));
      }
      return;
    }
    case kPt2Close:
      // The peer is gone after this; "closed" spares it the resends.
      Pt2SendClosedTo(s, c->ip, c->port);
      return Pt2PeerClosed(c);
    // Nothing is left to do: Pt2Reliable has already consumed the serial and raised the ack.
    case kPt2KeepAlive:
      return;
    default:
      return Pt2ProtocolError(c);
  }
}

void Pt2Reliable(PT2Connection* c, uint8_t type, uint16_t serial, uint16_t ack, const uint8_t* p, size_t n) {
  // Runs first, even for a duplicate, so buffer room is released before the handler below may need
  // it for a reply.
  Pt2Acknowledged(c, ack);
  // The acceptor's serials start where its first answer does.
  if (c->initiator && c->state == kPt2InitiatorSentChallenge && type == kPt2ResponseChallenge && c->stored.empty())
    c->expected = serial;
  const int16_t d = pt2SerialDiff(serial, c->expected);
  // A repeat means our ack may have been lost. Raising it again stops the peer from resending.
  if (d < 0) {
    Pt2RaiseAck(c);
    return;
  }
  // Early arrival. With 5 expected, serial 8 asks for 5 to 7 and is stored; serial 10 then asks
  // only for 9, because the earlier gap was already requested.
  if (d > 0) {
    for (const Pt2Message& m : c->stored)
      if (m.serial == serial) return;
    Pt2Message m;
    m.serial = serial;
    m.type = type;
    m.payload.assign(p, p + n);
    // Early messages count against the incoming size with their headers. Going over it ends the
    // connection, since dropping one silently is not part of the scheme.
    if (c->inUsed + m.Cost() > static_cast<size_t>(c->socket->inSize))
      return Pt2Close(c, kPT2ConnectBufferFull, kPT2CloseBufferFull, true);
    c->inUsed += m.Cost();
    if (c->stored.empty()) {
      Pt2SendNack(c, c->expected, static_cast<uint16_t>(serial - 1));
      c->stored.push_back(std::move(m));
      return;
    }
    const uint16_t highest = c->stored.back().serial;
    if (pt2SerialDiff(serial, highest) > 0) {
      if (pt2SerialDiff(serial, highest) > 1)
        Pt2SendNack(c, static_cast<uint16_t>(highest + 1), static_cast<uint16_t>(serial - 1));
      c->stored.push_back(std::move(m));
      return;
    }
    // Fills part of a gap already asked for, so no new request is sent; the insertion keeps stored
    // in serial order, which the drain loop relies on.
    auto at = c->stored.begin();
    while (at != c->stored.end() && pt2SerialDiff(at->serial, serial) < 0) ++at;
    c->stored.insert(at, std::move(m));
    return;
  }
  // In order: handle it, then whatever waited behind it.
  ++c->expected;
  // Also before handling: a reliable reply clears the flag again, which saves the separate ack
  // datagram.
  Pt2RaiseAck(c);
  Pt2Handle(c, type, p, n);
  // The state is tested each round because handling a message may close the connection, after
  // which the rest must not be delivered.
  while (c->state != kPt2StateClosed && !c->stored.empty() && c->stored.front().serial == c->expected) {
    Pt2Message m = std::move(c->stored.front());
    c->stored.erase(c->stored.begin());
    c->inUsed -= m.Cost();
    ++c->expected;
    Pt2Handle(c, m.type, m.payload.data(), m.payload.size());
  }
}

// The caller guarantees at least 3 bytes. Payloads too short for their type are ignored and do not
// end the connection.
void Pt2Control(PT2Connection* c, const uint8_t* d, size_t n) {
  const uint8_t type = d[2];
  const uint8_t* p = d + 3;
  const size_t pn = n - 3;
  switch (type) {
    case kPt2Ack:
      if (pn >= 2) Pt2Acknowledged(c, static_cast<uint16_t>(p[0] << 8 | p[1]));
      return;
    case kPt2Nack: {
      if (pn < 2) return;
      const uint16_t first = static_cast<uint16_t>(p[0] << 8 | p[1]);
      const uint16_t last = pn >= 4 ? static_cast<uint16_t>(p[2] << 8 | p[3]) : first;
      // Serials in the range that were acknowledged in the meantime are no longer in unacked and
      // are simply skipped.
      for (Pt2Message& m : c->unacked)
        if (pt2SerialDiff(m.serial, first) >= 0 && pt2SerialDiff(m.serial, last) <= 0) Pt2TransmitReliable(c, m);
      return;
    }
    case kPt2PingType: {
      // Echoes the whole datagram with only the type changed, so the sender gets its own timestamp
      // back.
      std::vector<uint8_t> pong(d, d + n);
      pong[2] = kPt2Pong;
      Pt2Transmit(c->socket, pong.data(), pong.size(), c->ip, c->port);
      return;
    }
    case kPt2Pong:
      if (pn >= 8 && std::memcmp(p, "time", 4) == 0 && c->cb.ping) {
        // The timestamp is from our own clock, so the two peers' clocks need not agree.
        const uint32_t sent = static_cast<uint32_t>(p[4]) << 24 | static_cast<uint32_t>(p[5]) << 16 |
                              static_cast<uint32_t>(p[6]) << 8 | p[7];
        Pt2Depth depth(c->socket);
        c->cb.ping(c, static_cast<int>(OlsTickNow() - sent));
      }
      return;
    case kPt2Closed:
      return Pt2PeerClosed(c);
    default:
      return;
  }
}

// Callers first look for an entry at this address: storing over one would destroy the old
// connection at once, bypassing toFree.
PT2Connection* Pt2NewConnection(PT2Socket* s, uint32_t ip, uint16_t port, bool initiator) {
  auto c = std::make_unique<PT2Connection>();
  c->socket = s;
  c->ip = ip;
  c->port = port;
  c->initiator = initiator;
  c->state = initiator ? kPt2InitiatorSentChallenge : kPt2AcceptorCreated;
  c->startTime = c->lastSend = OlsTickNow();
  c->nextSerial = g_pt2FirstSerial.load();
  PT2Connection* raw = c.get();
  s->conns[Pt2Key(ip, port)] = std::move(c);
  return raw;
}

void Pt2Datagram(PT2Socket* s, const uint8_t* d, size_t n, uint32_t ip, uint16_t port) {
  auto it = s->conns.find(Pt2Key(ip, port));
  PT2Connection* c = it == s->conns.end() ? nullptr : it->second.get();
  const bool magic = n >= 2 && d[0] == kPt2Magic && d[1] == kPt2Magic;
  // A raw message that starts with the magic arrives with it doubled. FE FE FE FE 01 is delivered
  // as FE FE 01.
  const bool doubled = magic && n >= 4 && d[2] == kPt2Magic && d[3] == kPt2Magic;
  if (!magic || doubled) {
    const uint8_t* p = doubled ? d + 2 : d;
    const size_t pn = doubled ? n - 2 : n;
    // While the handshake is still running, raw data is not delivered to the connection; it goes
    // to the unrecognised callback with all its bytes.
    if (c && (c->state == kPt2StateConnected || c->state == kPt2StateClosing)) {
      if (c->cb.received) {
        Pt2Depth depth(s);
        c->cb.received(c, p, static_cast<int>(pn), false);
      }
      return;
    }
    if (s->cb.unrecognised) {
      Pt2Depth depth(s);
      s->cb.unrecognised(s, d, static_cast<int>(n), ip, port);
    }
    return;
  }
  if (n < 3) return;
  const uint8_t type = d[2];
  const bool reliable = type <= kPt2KeepAlive;
  const bool control = type >= kPt2Ack && type <= kPt2Closed;
  if (!reliable && !control) return;
  // From here on a numbered datagram has its serial and ack bytes, which the reads of d[3] to d[6]
  // depend on.
  if (reliable && n < kPt2HeaderSize) return;
  if (!c) {
    // The application gets the first chance at datagrams from unknown peers, even well-formed
    // ones; returning true ends the processing here.
    if (s->cb.unrecognised) {
      Pt2Depth depth(s);
      if (s->cb.unrecognised(s, d, static_cast<int>(n), ip, port)) return;
    }
    // Answering "closed" with "closed" would let two endpoints without a connection reply to each
    // other endlessly.
    if (type == kPt2Closed) return;
    // Tells a peer that still believes in an old connection to give it up. Control types from
    // unknown peers end here too, so c is set wherever Pt2Control is called.
    if (type != kPt2Challenge) return Pt2SendClosedTo(s, ip, port);
    if (!s->cb.connectAttempt || ip == 0 || port == 0) return;
    c = Pt2NewConnection(s, ip, port, false);
    // The initiator's serials start where its challenge does.
    c->expected = static_cast<uint16_t>(d[3] << 8 | d[4]);
  }
  if (control) return Pt2Control(c, d, n);
  const uint16_t serial = static_cast<uint16_t>(d[3] << 8 | d[4]);
  const uint16_t ack = static_cast<uint16_t>(d[5] << 8 | d[6]);
  Pt2Reliable(c, type, serial, ack, d + kPt2HeaderSize, n - kPt2HeaderSize);
}

void Pt2Timers(PT2Socket* s) {
  const uint32_t now = OlsTickNow();
  // Works on a copy because closing erases from conns and callbacks may add to it. Connections
  // closed along the way stay readable in toFree.
  std::vector<PT2Connection*> all;
  for (auto& kv : s->conns) all.push_back(kv.second.get());
  for (PT2Connection* c : all) {
    if (c->state == kPt2StateClosed) continue;
    if (c->state < kPt2StateConnected) {
      // An acceptor waiting for the application has no limit, since the answer may come later. The
      // unsigned subtraction survives a wrap of the tick count: start 0xFFFFFFF0 and now 50 give
      // 66.
      const bool expired = c->initiator ? (c->timeoutMs != 0 && now - c->startTime > c->timeoutMs)
                                        : (c->state != kPt2AwaitingApplication && now - c->startTime > kPt2AcceptorTimeoutMs);
      if (expired) {
        Pt2Close(c, kPT2ConnectTimedOut, kPT2CloseError, true);
        continue;
      }
    }
    if (c->state == kPt2StateClosing && now - c->closingSince > kPt2ClosingLimitMs) {
      Pt2Close(c, kPT2ConnectTimedOut, kPT2CloseLocal, true);
      continue;
    }
    // Sent only after 30 seconds without other traffic, and reliably, so the peer has to
    // acknowledge it.
    if (c->state == kPt2StateConnected && now - c->lastSend > kPt2KeepAliveMs) {
      if (!Pt2SendReliable(c, kPt2KeepAlive, nullptr, 0)) continue;
    }
    for (Pt2Message& m : c->unacked)
      if (now - m.lastSend > kPt2ResendMs) Pt2TransmitReliable(c, m);
    // Still pending means no reliable message has carried the ack in the meantime, so it gets a
    // datagram of its own.
    if (c->ackPending && now - c->ackRaised > kPt2AckDelayMs) {
      const uint8_t p[2] = {static_cast<uint8_t>(c->expected >> 8), static_cast<uint8_t>(c->expected)};
      c->ackPending = false;
      Pt2SendControl(c, kPt2Ack, p, 2);
    }
  }
}

void Pt2CloseAllHard(PT2Socket* s, int connectResult, int reason, bool sendClosed) {
  std::vector<PT2Connection*> all;
  for (auto& kv : s->conns) all.push_back(kv.second.get());
  for (PT2Connection* c : all) Pt2Close(c, connectResult, reason, sendClosed);
}

void Pt2SocketFailed(PT2Socket* s) {
  // The handle is made invalid before the connections close, so sends attempted from their
  // callbacks return early and cannot bring the failure back here.
  if (s->sock == pl::kInvalidSocket) return;
  pl::SocketClose(s->sock);
  s->sock = pl::kInvalidSocket;
  Pt2CloseAllHard(s, kPT2ConnectTimedOut, kPT2CloseError, false);
  if (s->cb.socketError) {
    Pt2Depth depth(s);
    s->cb.socketError(s);
  }
}

// Balances the NetStartup of pt2CreateSocketOn, whose failure path also ends here with a possibly
// invalid handle. Deleting runs no callbacks, so connections must be closed beforehand.
void Pt2DestroySocket(PT2Socket* s) {
  if (s->sock != pl::kInvalidSocket) pl::SocketClose(s->sock);
  s->sock = pl::kInvalidSocket;
  pl::NetCleanup();
  delete s;
}

// "%s:%d" into host-order parts; false for a bad address.
bool Pt2ParseAddress(const char* text, bool allowAny, uint32_t* ip, uint16_t* port) {
  if (!text) return false;
  const std::string t(text);
  const size_t colon = t.rfind(':');
  // At most five digits keep the sum within 99999, so it cannot overflow; 70000 passes this test
  // and fails the range check below. Port 0 is accepted here and refused by pt2ConnectTo.
  if (colon == std::string::npos || colon + 1 >= t.size() || t.size() - colon - 1 > 5) return false;
  uint32_t p = 0;
  for (size_t i = colon + 1; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
    p = p * 10 + static_cast<uint32_t>(t[i] - '0');
  }
  if (p > 65535) return false;
  const std::string host = t.substr(0, colon);
  uint32_t a = 0;
  if (host.empty()) {
    if (!allowAny) return false;
  } else if (pl::ResolveHostIPv4(host.c_str(), &a, 1) != 1) {
    return false;
  }
  *ip = a;
  *port = static_cast<uint16_t>(p);
  return true;
}

}  // namespace

// Takes effect with the next response made or checked, including those of handshakes already under
// way.
void pt2SetSharedSecret(const std::string& hex32) {
  std::lock_guard<std::mutex> g(g_pt2SecretLock);
  g_pt2Secret = hex32;
}

std::string pt2SharedSecret() { return Pt2Secret(); }

std::string pt2MakeChallenge() {
  std::string c(kPT2ChallengeLength, '!');
  // Even positions are random and each odd one follows from its left neighbour, so the string must
  // be filled from left to right.
  for (size_t i = 0; i < c.size(); ++i) c[i] = (i & 1) ? Pt2ParityChar(c[i - 1], i) : Pt2RandomChar();
  return c;
}

bool pt2ChallengeWellFormed(const char* challenge, size_t length) {
  if (!challenge || length != kPT2ChallengeLength) return false;
  for (size_t i = 0; i < length; ++i) {
    if (!Pt2Printable(challenge[i])) return false;
    if ((i & 1) && challenge[i] != Pt2ParityChar(challenge[i - 1], i)) return false;
  }
  return true;
}

namespace {
// Position by position: the challenge's character, its right neighbour and
// the secret's character under fixed multipliers, folded into 33..126.
char Pt2ResponseChar(const char* challenge, const std::string& secret, size_t i) {
  const unsigned c = static_cast<unsigned char>(challenge[i]);
  const unsigned next = static_cast<unsigned char>(challenge[(i + 1) % kPT2ChallengeLength]);
  const unsigned k = i < secret.size() ? static_cast<unsigned char>(secret[i]) : 0u;
  // For position 2 with '!' (33), right neighbour 'x' (120) and secret character '0' (48): 1023 +
  // 840 + 816 + 6 = 2685, remainder 53, giving 86, 'V'. The last position takes the first
  // character as its neighbour.
  return static_cast<char>(33 + (c * 31u + next * 7u + k * 17u + i * 3u) % 94u);
}
}  // namespace

std::string pt2MakeResponse(const char* challenge, size_t length) {
  std::string r(kPT2ChallengeLength, '!');
  // A malformed challenge gets a random answer of the normal length and no error, so the caller
  // carries on and the peer's check decides.
  if (!pt2ChallengeWellFormed(challenge, length)) {
    for (char& ch : r) ch = Pt2RandomChar();
    return r;
  }
  const std::string secret = Pt2Secret();
  for (size_t i = 0; i < r.size(); ++i)
    r[i] = (i == 0 || i == 13) ? Pt2RandomChar() : Pt2ResponseChar(challenge, secret, i);
  return r;
}

// Recomputes the expected characters from our own challenge. Positions 0 and 13 are skipped
// because pt2MakeResponse fills them at random; both functions must name the same two.
bool pt2ResponseMatches(const std::string& challenge, const char* response, size_t length) {
  if (length < kPT2ChallengeLength || !pt2ChallengeWellFormed(challenge.data(), challenge.size())) return false;
  const std::string secret = Pt2Secret();
  for (size_t i = 0; i < kPT2ChallengeLength; ++i) {
    if (i == 0 || i == 13) continue;
    if (response[i] != Pt2ResponseChar(challenge.data(), secret, i)) return false;
  }
  return true;
}

int pt2CreateSocketOn(PT2Socket** out, const char* localAddress, int outgoingSize, int incomingSize,
                      PT2SocketCallbacks callbacks) {
  if (!out) return kPT2BadAddress;
  *out = nullptr;
  uint32_t ip = 0;
  uint16_t port = 0;
  if (!Pt2ParseAddress(localAddress, true, &ip, &port)) return kPT2BadAddress;
  if (!pl::NetStartup()) return kPT2SocketError;
  auto* s = new (std::nothrow) PT2Socket;
  if (!s) {
    pl::NetCleanup();
    return kPT2OutOfMemory;
  }
  s->sock = pl::SocketCreateUdp();
  pl::SockAddrIn local;
  if (s->sock == pl::kInvalidSocket || !pl::SocketSetNonBlocking(s->sock, true) ||
      !pl::SocketBind(s->sock, pl::MakeSockAddr(ip, port)) || !pl::SocketGetLocalAddr(s->sock, &local)) {
    Pt2DestroySocket(s);
    return kPT2SocketError;
  }
  s->ip = ip;
  // Read back from the bound socket, so a request for port 0 yields the port the system picked.
  s->port = pl::NetToHost16(local.port);
  // Zero or negative sizes select the default. The limits apply to each connection, not to the
  // socket as a whole.
  s->outSize = outgoingSize > 0 ? outgoingSize : kPT2DefaultBufferSize;
  s->inSize = incomingSize > 0 ? incomingSize : kPT2DefaultBufferSize;
  s->cb = std::move(callbacks);
  *out = s;
  return kPT2Success;
}

int pt2ConnectTo(PT2Connection** out, PT2Socket* s, const char* remoteAddress, const void* message, int length,
                 uint32_t timeoutMs, PT2ConnCallbacks callbacks, bool blocking) {
  if (out) *out = nullptr;
  if (!s || s->sock == pl::kInvalidSocket) return kPT2SocketError;
  uint32_t ip = 0;
  uint16_t port = 0;
  if (!Pt2ParseAddress(remoteAddress, false, &ip, &port) || ip == 0 || port == 0 || ip >= 0xE0000000u)
    return kPT2BadAddress;
  // One connection per remote address and port. A closed one has already left the map, so
  // reconnecting is possible at once.
  if (s->conns.count(Pt2Key(ip, port))) return kPT2AlreadyConnected;
  PT2Connection* c = Pt2NewConnection(s, ip, port, true);
  c->timeoutMs = timeoutMs;
  c->cb = std::move(callbacks);
  if (message) {
    // A negative length means text, counted with its terminator: "abc" is 4 bytes.
    const size_t n = length < 0 ? std::strlen(static_cast<const char*>(message)) + 1 : static_cast<size_t>(length);
    c->initialMessage.assign(static_cast<const uint8_t*>(message), static_cast<const uint8_t*>(message) + n);
  }
  c->challenge = pt2MakeChallenge();
  if (out) *out = c;
  if (!Pt2SendReliable(c, kPt2Challenge, reinterpret_cast<const uint8_t*>(c->challenge.data()), c->challenge.size()))
    return kPT2SendFailed;
  if (blocking) {
    // The connection stays ours until the poll that frees it has run.
    while (c->state <= kPt2AwaitingApplication && s->sock != pl::kInvalidSocket) {
      pl::SocketPoll(s->sock, pl::kReadyRead, 1);
      ++s->depth;
      pt2PollSocket(s);
      --s->depth;
    }
    // The state is read before the free list is emptied, because a failed connection is destroyed
    // there.
    const int result = c->state == kPt2StateConnected ? kPT2Success : kPT2NotConnected;
    if (result != kPT2Success && out) *out = nullptr;
    Pt2FreeClosed(s);
    return result;
  }
  return kPT2Success;
}

// Valid inside the connectAttempt callback or later. This side gets no connected callback; the
// return value takes its place.
int pt2AcceptAttempt(PT2Connection* c, PT2ConnCallbacks callbacks) {
  if (!c || c->state != kPt2AwaitingApplication || c->rejected) return kPT2NotConnected;
  c->cb = std::move(callbacks);
  c->state = kPt2StateConnected;
  return Pt2SendReliable(c, kPt2Accept, nullptr, 0) ? kPT2Success : kPT2SendFailed;
}

// The reject message is sent reliably, so the connection lingers in the closing state until the
// peer's "closed" arrives or the closing limit passes.
int pt2RejectAttempt(PT2Connection* c, const void* message, int length) {
  if (!c || c->state != kPt2AwaitingApplication) return kPT2NotConnected;
  c->rejected = true;
  size_t n = 0;
  if (message) n = length < 0 ? std::strlen(static_cast<const char*>(message)) + 1 : static_cast<size_t>(length);
  c->state = kPt2StateClosing;
  c->closingSince = OlsTickNow();
  return Pt2SendReliable(c, kPt2Reject, static_cast<const uint8_t*>(message), n) ? kPT2Success : kPT2SendFailed;
}

int pt2SendMessage(PT2Connection* c, const void* message, int length, bool reliable) {
  if (!c || c->state != kPt2StateConnected) return kPT2NotConnected;
  if (!message && length != 0) return kPT2SendFailed;
  const size_t n = length < 0 ? std::strlen(static_cast<const char*>(message)) + 1 : static_cast<size_t>(length);
  const uint8_t* p = static_cast<const uint8_t*>(message);
  if (reliable) return Pt2SendReliable(c, kPt2Data, p, n) ? kPT2Success : kPT2SendFailed;
  std::vector<uint8_t> d;
  // Marks the message as raw, so the receiver does not read its leading magic as a protocol
  // header.
  if (n >= 2 && p[0] == kPt2Magic && p[1] == kPt2Magic) d = {kPt2Magic, kPt2Magic};
  d.insert(d.end(), p, p + n);
  // Loss is not reported: the result is success even if the datagram never left.
  Pt2Transmit(c->socket, d.data(), d.size(), c->ip, c->port);
  c->lastSend = OlsTickNow();
  return kPT2Success;
}

// The result comes later through the ping callback, if the peer's pong arrives; a lost ping is not
// repeated.
int pt2Ping(PT2Connection* c) {
  if (!c || c->state != kPt2StateConnected) return kPT2NotConnected;
  const uint32_t t = OlsTickNow();
  const uint8_t p[8] = {'t', 'i', 'm', 'e', static_cast<uint8_t>(t >> 24), static_cast<uint8_t>(t >> 16),
                        static_cast<uint8_t>(t >> 8), static_cast<uint8_t>(t)};
  Pt2SendControl(c, kPt2PingType, p, sizeof(p));
  return kPT2Success;
}

void pt2PollSocket(PT2Socket* s) {
  if (!s) return;
  // Frees connections that were closed by calls made between polls.
  Pt2FreeClosed(s);
  // Larger than the biggest UDP payload over IPv4, 65507 bytes, so no datagram is cut short.
  std::vector<uint8_t> buf(65536 + 16);
  while (s->sock != pl::kInvalidSocket && !s->closeRequested) {
    pl::SockAddrIn from;
    pl::NetError err = pl::kNetOk;
    const int n = pl::SocketRecvFrom(s->sock, buf.data(), buf.size(), &from, &err);
    if (n < 0) {
      if (err == pl::kNetWouldBlock) break;
      if (err == pl::kNetMsgSize) continue;
      // A reset concerns one peer: its connection ends without a "closed" datagram and reading
      // continues for the others.
      if (err == pl::kNetConnReset) {
        auto it = s->conns.find(Pt2Key(pl::NetToHost32(from.addr), pl::NetToHost16(from.port)));
        if (it != s->conns.end()) Pt2Close(it->second.get(), kPT2ConnectRejected, kPT2CloseError, false);
        continue;
      }
      Pt2SocketFailed(s);
      break;
    }
    Pt2Datagram(s, buf.data(), static_cast<size_t>(n), pl::NetToHost32(from.addr), pl::NetToHost16(from.port));
  }
  // Runs after reading, so acks that just arrived prevent needless resends.
  if (s->sock != pl::kInvalidSocket && !s->closeRequested) Pt2Timers(s);
  Pt2FreeClosed(s);
  // Carries out a close requested inside a callback. The socket is deleted here, so nothing may
  // touch it afterwards.
  if (s->closeRequested && s->depth == 0) {
    Pt2CloseAllHard(s, kPT2ConnectRejected, kPT2CloseLocal, true);
    s->toFree.clear();
    Pt2DestroySocket(s);
  }
}

void pt2CloseConnection(PT2Connection* c, bool hard) {
  if (!c || c->state == kPt2StateClosed) return;
  // A connection still in its handshake has no stream to finish, so it ends at once even for a
  // soft close.
  if (hard || c->state < kPt2StateConnected) {
    Pt2Close(c, kPT2ConnectRejected, kPT2CloseLocal, true);
    return;
  }
  if (c->state == kPt2StateClosing) return;
  c->state = kPt2StateClosing;
  c->closingSince = OlsTickNow();
  // The close message takes the next serial, so the peer handles it only after all reliable
  // messages sent before it. New application messages are refused from here on.
  Pt2SendReliable(c, kPt2Close, nullptr, 0);
}

void pt2CloseSocketAll(PT2Socket* s) {
  if (!s) return;
  if (s->depth > 0) {
    // Inside a callback: the poll that runs it closes the socket on its way out.
    s->closeRequested = true;
    return;
  }
  // At depth 0 the close happens immediately: the callbacks run, then the socket and its
  // connections are gone and their pointers are invalid.
  Pt2CloseAllHard(s, kPT2ConnectRejected, kPT2CloseLocal, true);
  s->toFree.clear();
  Pt2DestroySocket(s);
}

// Folds the handshake states into "connecting"; a null pointer counts as closed.
int pt2ConnectionStateOf(const PT2Connection* c) {
  if (!c) return kPT2Closed;
  if (c->state <= kPt2AwaitingApplication) return kPT2Connecting;
  if (c->state == kPt2StateConnected) return kPT2Connected;
  if (c->state == kPt2StateClosing) return kPT2Closing;
  return kPT2Closed;
}

uint32_t pt2LocalIp(const PT2Socket* s) { return s ? s->ip : 0; }
uint16_t pt2LocalPort(const PT2Socket* s) { return s ? s->port : 0; }
// Each message also needs 7 header bytes: with one 100-byte message unacknowledged, 65536 - 107 =
// 65429 remain, room for a payload of 65422.
int pt2FreeSpace(const PT2Connection* c) {
  return c ? static_cast<int>(c->socket->outSize) - static_cast<int>(c->outUsed) : 0;
}
uint32_t pt2RemoteIp(const PT2Connection* c) { return c ? c->ip : 0; }
uint16_t pt2RemotePort(const PT2Connection* c) { return c ? c->port : 0; }
PT2Socket* pt2SocketOf(const PT2Connection* c) { return c ? c->socket : nullptr; }

// With an empty callback, challenges from new peers are ignored without an answer.
void pt2SetConnectAttemptCallback(PT2Socket* s, decltype(PT2SocketCallbacks::connectAttempt) cb) {
  if (s) s->cb.connectAttempt = std::move(cb);
}
void pt2SetUnrecognisedCallback(PT2Socket* s, decltype(PT2SocketCallbacks::unrecognised) cb) {
  if (s) s->cb.unrecognised = std::move(cb);
}

// Goes straight to the socket, past the send filter and the writability check. An error is only
// returned and does not fail the socket.
int pt2SendRaw(PT2Socket* s, const void* data, int length, uint32_t ip, uint16_t port) {
  if (!s || s->sock == pl::kInvalidSocket || length < 0) return kPT2SocketError;
  pl::NetError err;
  return pl::SocketSendTo(s->sock, data, static_cast<size_t>(length), pl::MakeSockAddr(ip, port), &err) < 0
             ? kPT2SendFailed
             : kPT2Success;
}

void pt2SetFirstSerialForTests(uint16_t serial) { g_pt2FirstSerial = serial; }

// The raised depth keeps connections closed by this datagram alive until it is fully handled. A
// socket close requested by a callback waits for the next poll.
void pt2InjectDatagram(PT2Socket* s, const uint8_t* data, int length, uint32_t ip, uint16_t port) {
  if (!s || !data || length < 0) return;
  ++s->depth;
  Pt2Datagram(s, data, static_cast<size_t>(length), ip, port);
  --s->depth;
  Pt2FreeClosed(s);
}

// An empty function removes the filter, and datagrams go out unchecked again.
void pt2SetSendFilter(PT2Socket* s, std::function<bool(const uint8_t*, int, uint32_t, uint16_t)> filter) {
  if (s) s->filter = std::move(filter);
}

}  // namespace OnlineSvc
