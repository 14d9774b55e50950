// PT2: the online service's small connection protocol over one UDP socket.
// Connections open with a challenge handshake, then carry reliable in-order
// messages (cumulative acknowledgements, negative acknowledgements for gaps,
// resends), unreliable messages, pings and keep-alives, and close in order.
// Everything is polled from one thread (pt2PollSocket); nothing blocks
// unless the caller asks for a blocking connect.
//
// Datagrams are big-endian: magic FE FE, type, and for the reliable types
// 0..7 the message's serial and the next serial expected from the peer.
// Unreliable messages travel raw; one that itself begins with FE FE gets a
// second FE FE in front.
//
// Callbacks run with the socket's callback depth raised: closing the socket
// inside one is deferred until the depth returns to 0, and closed
// connections are freed after the callbacks of the current poll, so a
// connection pointer stays valid through its own closed callback.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace OnlineSvc {

struct PT2Socket;
struct PT2Connection;

enum PT2Result : int {
  kPT2Success = 0,
  kPT2OutOfMemory = 1,
  kPT2SocketError = 3,
  kPT2BadAddress = 4,
  kPT2AlreadyConnected = 5,
  kPT2NotConnected = 8,
  kPT2SendFailed = 10,
};

// The connected callback's result.
enum PT2ConnectResult : int {
  kPT2ConnectSuccess = 0,
  kPT2ConnectBufferFull = 1,
  kPT2ConnectRejected = 2,   // rejected, closed or reset by the peer
  kPT2ConnectTimedOut = 6,   // time-out, or the host was unreachable
  kPT2ConnectProtocolError = 7,
};

// The closed callback's reason.
enum PT2CloseReason : int {
  kPT2CloseLocal = 0,
  kPT2CloseRemote = 1,
  kPT2CloseError = 2,
  kPT2CloseBufferFull = 4,
};

// pt2ConnectionStateOf
enum PT2PublicState : int { kPT2Connecting = 0, kPT2Connected = 1, kPT2Closing = 2, kPT2Closed = 3 };

struct PT2ConnCallbacks {
  // result, and the reject message for kPT2ConnectRejected (else empty).
  std::function<void(PT2Connection*, int result, const uint8_t* message, int length)> connected;
  std::function<void(PT2Connection*, const uint8_t* message, int length, bool reliable)> received;
  std::function<void(PT2Connection*, int reason)> closed;
  std::function<void(PT2Connection*, int latencyMs)> ping;
};

struct PT2SocketCallbacks {
  std::function<void(PT2Socket*)> socketError;
  // An acceptor's connection in state 4: the application answers with
  // pt2AcceptAttempt or pt2RejectAttempt (now or later).
  std::function<void(PT2Socket*, PT2Connection*, uint32_t ip, uint16_t port, int latencyMs, const uint8_t* message,
                     int length)>
      connectAttempt;
  // A datagram PT2 does not own; true when the callback took it.
  std::function<bool(PT2Socket*, const uint8_t* data, int length, uint32_t ip, uint16_t port)> unrecognised;
};

constexpr int kPT2DefaultBufferSize = 65536;
constexpr size_t kPT2ChallengeLength = 32;

// The 32-character hexadecimal secret that both peers' challenge responses
// are computed with. Set from the online settings; process-wide.
void pt2SetSharedSecret(const std::string& hex32);
std::string pt2SharedSecret();

// "%s:%d" (empty address: any). Addresses and ports in host order below.
int pt2CreateSocketOn(PT2Socket** out, const char* localAddress, int outgoingSize, int incomingSize,
                      PT2SocketCallbacks callbacks);
// length -1: the text and its terminator.
int pt2ConnectTo(PT2Connection** out, PT2Socket* socket, const char* remoteAddress, const void* message, int length,
                 uint32_t timeoutMs, PT2ConnCallbacks callbacks, bool blocking);
int pt2AcceptAttempt(PT2Connection* c, PT2ConnCallbacks callbacks);
int pt2RejectAttempt(PT2Connection* c, const void* message, int length);
int pt2SendMessage(PT2Connection* c, const void* message, int length, bool reliable);
void pt2PollSocket(PT2Socket* socket);
void pt2CloseConnection(PT2Connection* c, bool hard);
void pt2CloseSocketAll(PT2Socket* socket);
int pt2ConnectionStateOf(const PT2Connection* c);
// Sends a ping (102) with the current tick count.
int pt2Ping(PT2Connection* c);

uint32_t pt2LocalIp(const PT2Socket* s);
uint16_t pt2LocalPort(const PT2Socket* s);
int pt2FreeSpace(const PT2Connection* c);
uint32_t pt2RemoteIp(const PT2Connection* c);
uint16_t pt2RemotePort(const PT2Connection* c);
PT2Socket* pt2SocketOf(const PT2Connection* c);
void pt2SetConnectAttemptCallback(PT2Socket* s, decltype(PT2SocketCallbacks::connectAttempt) cb);
void pt2SetUnrecognisedCallback(PT2Socket* s, decltype(PT2SocketCallbacks::unrecognised) cb);
// Sends raw bytes from the socket (the unrecognised-datagram users answer
// on the same socket).
int pt2SendRaw(PT2Socket* s, const void* data, int length, uint32_t ip, uint16_t port);

// Tests: every outgoing datagram passes the filter first; false drops it
// (a test that keeps it may send it later with pt2SendRaw).
void pt2SetSendFilter(PT2Socket* s, std::function<bool(const uint8_t*, int, uint32_t ip, uint16_t port)> filter);

// The first serial new connections send with (0 unless a test moves it
// near the 16-bit wrap).
void pt2SetFirstSerialForTests(uint16_t serial);

// Hands a datagram to the socket as if it had arrived from the address
// (fuzzing and tests).
void pt2InjectDatagram(PT2Socket* s, const uint8_t* data, int length, uint32_t ip, uint16_t port);

// The challenge functions, open for tests: a well-formed challenge drawn
// from the random source, its check, and the response.
std::string pt2MakeChallenge();
bool pt2ChallengeWellFormed(const char* challenge, size_t length);
std::string pt2MakeResponse(const char* challenge, size_t length);
bool pt2ResponseMatches(const std::string& challenge, const char* response, size_t length);

// Serial comparison with 16-bit wrap-around: the signed difference a - b.
inline int16_t pt2SerialDiff(uint16_t a, uint16_t b) { return static_cast<int16_t>(static_cast<uint16_t>(a - b)); }

}  // namespace OnlineSvc
