/*
 * Lets several named channels and the application share one PT2 socket and one connection per
 * remote address and port. A single static state holds the socket, the channel list and the peer
 * list; peers refer to channels by name, so either list can change without leaving stale pointers
 * in the other. Outgoing and accepted connections get the same callback set, which finds the
 * receivers anew at each event: by address for connected, closed and ping, by the name in front
 * for received data. UdpLayerInit must succeed before channels can be added or peers connected.
 */
#include "gamelib/onlineservices/udplayer/UdpLayer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace OnlineSvc {
namespace {

using UdpName = std::array<uint8_t, kUdpChannelNameSize>;

// Records sit in a vector and move when it changes, so a UdpPeer pointer must not be kept across a
// call that may add or remove peers.
struct UdpPeer {
  uint32_t ip = 0;
  uint16_t port = 0;
  // Null until pt2ConnectTo has returned; send, state, free space and close treat that as no
  // connection.
  PT2Connection* conn = nullptr;
  std::vector<UdpName> channels;
  bool app = false;  // the application uses it too
};

struct UdpChannel {
  UdpName name{};
  UdpChannelHandlers handlers;
};

struct UdpLayerState {
  bool initialised = false;
  PT2Socket* socket = nullptr;
  std::vector<UdpPeer> peers;
  std::vector<UdpChannel> channels;
  UdpAppCallbacks app;
  bool hasAppCallbacks = false;
};

// The function-local static is built on first use, whatever the order in which other globals are
// initialised.
UdpLayerState& Udp() {
  static UdpLayerState s;
  return s;
}

// Zero-fills the rest so that equal names compare equal as whole arrays: "chat" becomes 4
// characters and 12 zeros. Null, empty and over-long text is refused; exactly 16 characters fit,
// with no terminator.
bool UdpMakeName(const char* text, UdpName* out) {
  if (!text || !*text) return false;
  const size_t n = std::strlen(text);
  if (n > kUdpChannelNameSize) return false;
  out->fill(0);
  std::memcpy(out->data(), text, n);
  return true;
}

UdpChannel* UdpFindChannel(const UdpName& name) {
  for (UdpChannel& c : Udp().channels)
    if (c.name == name) return &c;
  return nullptr;
}

// Null both for a message shorter than a name and for a name that is not registered; callers treat
// the two alike, as application traffic.
UdpChannel* UdpChannelOfMessage(const uint8_t* data, int length) {
  if (length < static_cast<int>(kUdpChannelNameSize)) return nullptr;
  UdpName n;
  std::memcpy(n.data(), data, kUdpChannelNameSize);
  return UdpFindChannel(n);
}

UdpPeer* UdpFindPeer(uint32_t ip, uint16_t port) {
  for (UdpPeer& p : Udp().peers)
    if (p.ip == ip && p.port == port) return &p;
  return nullptr;
}

void UdpRemovePeer(uint32_t ip, uint16_t port) {
  auto& v = Udp().peers;
  v.erase(std::remove_if(v.begin(), v.end(), [&](const UdpPeer& p) { return p.ip == ip && p.port == port; }), v.end());
}

// Keeps each name once per peer, so that one event does not run the same channel's handlers twice.
void UdpAddChannelToPeer(UdpPeer* p, const UdpName& name) {
  if (std::find(p->channels.begin(), p->channels.end(), name) == p->channels.end()) p->channels.push_back(name);
}

// Handlers of the channels the peer uses, copied first: a handler may
// change the channel list.
template <typename F>
void UdpForPeerChannels(uint32_t ip, uint16_t port, F f) {
  UdpPeer* p = UdpFindPeer(ip, port);
  if (!p) return;
  std::vector<UdpChannelHandlers> hs;
  // A name whose channel is no longer registered is passed over.
  for (const UdpName& n : p->channels)
    if (UdpChannel* c = UdpFindChannel(n)) hs.push_back(c->handlers);
  for (UdpChannelHandlers& h : hs) f(h);
}

PT2ConnCallbacks UdpConnCallbacks() {
  PT2ConnCallbacks cb;
  cb.connected = [](PT2Connection* c, int result, const uint8_t*, int) {
    const uint32_t ip = pt2RemoteIp(c);
    const uint16_t port = pt2RemotePort(c);
    UdpPeer* p = UdpFindPeer(ip, port);
    // Copied before the handlers run, since they may change the peer list and leave p dangling.
    const bool app = p && p->app;
    UdpForPeerChannels(ip, port, [&](UdpChannelHandlers& h) {
      if (h.connected) h.connected(ip, port, result);
    });
    if (app && Udp().app.connected) Udp().app.connected(ip, port, result);
    // The record outlives the handlers and goes only now; a later UdpLayerConnectPeer to this
    // address then starts a new connection instead of finding the failed one.
    if (result != kPT2ConnectSuccess) UdpRemovePeer(ip, port);
  };
  cb.received = [](PT2Connection* c, const uint8_t* data, int length, bool reliable) {
    const uint32_t ip = pt2RemoteIp(c);
    const uint16_t port = pt2RemotePort(c);
    if (UdpChannel* ch = UdpChannelOfMessage(data, length)) {
      // A copy, because the handler may remove its own channel while it runs.
      UdpChannelHandlers h = ch->handlers;
      // The name is stripped here: a 20-byte message reaches the handler as 4 bytes. The
      // application callback below gets the message whole.
      if (h.received) h.received(ip, port, data + kUdpChannelNameSize, length - static_cast<int>(kUdpChannelNameSize), reliable);
      return;
    }
    if (Udp().app.received) Udp().app.received(ip, port, data, length, reliable);
  };
  cb.closed = [](PT2Connection* c, int reason) {
    const uint32_t ip = pt2RemoteIp(c);
    const uint16_t port = pt2RemotePort(c);
    UdpPeer* p = UdpFindPeer(ip, port);
    // Ignores a connection that is no longer the peer's current one, such as one replaced by a
    // newer attempt from the same address; otherwise its late close would remove the new record.
    if (!p || p->conn != c) return;
    const bool app = p->app;
    UdpForPeerChannels(ip, port, [&](UdpChannelHandlers& h) {
      if (h.closed) h.closed(ip, port, reason);
    });
    if (app && Udp().app.closed) Udp().app.closed(ip, port, reason);
    UdpRemovePeer(ip, port);
  };
  cb.ping = [](PT2Connection* c, int latency) {
    const uint32_t ip = pt2RemoteIp(c);
    const uint16_t port = pt2RemotePort(c);
    UdpForPeerChannels(ip, port, [&](UdpChannelHandlers& h) {
      if (h.ping) h.ping(ip, port, latency);
    });
    // Unlike connected and closed, ping goes to the application whether or not the peer is marked
    // as its own.
    if (Udp().app.ping) Udp().app.ping(ip, port, latency);
  };
  return cb;
}

// Decides an incoming attempt by its message: a registered channel name accepts it at once,
// otherwise the application is asked, and without its consent the attempt is rejected.
void UdpConnectAttempt(PT2Socket*, PT2Connection* c, uint32_t ip, uint16_t port, int, const uint8_t* message,
                       int length) {
  UdpChannel* ch = UdpChannelOfMessage(message, length);
  bool app = false;
  if (!ch) {
    app = Udp().app.connectAttempt && Udp().app.connectAttempt(ip, port, message, length);
    if (!app) {
      pt2RejectAttempt(c, nullptr, 0);
      return;
    }
  }
  // The remote side may connect again while an older record exists; dropping that first keeps one
  // record per address.
  UdpRemovePeer(ip, port);
  UdpPeer p;
  p.ip = ip;
  p.port = port;
  p.conn = c;
  p.app = app;
  if (ch) p.channels.push_back(ch->name);
  // Stored before the accept so that callbacks find the peer from the first event on.
  Udp().peers.push_back(p);
  pt2AcceptAttempt(c, UdpConnCallbacks());
  // The accepting side reports success to its handlers here, directly after the accept.
  UdpForPeerChannels(ip, port, [&](UdpChannelHandlers& h) {
    if (h.connected) h.connected(ip, port, kPT2ConnectSuccess);
  });
  if (app && Udp().app.connected) Udp().app.connected(ip, port, kPT2ConnectSuccess);
}

}  // namespace

int UdpLayerInit(uint16_t port, int incomingSize, int outgoingSize, UdpAppCallbacks callbacks) {
  UdpLayerState& u = Udp();
  if (u.initialised) return kUdpAlreadyConnected;
  PT2SocketCallbacks sc;
  sc.connectAttempt = UdpConnectAttempt;
  sc.socketError = [](PT2Socket*) { Udp().peers.clear(); };
  // Gives a port with no host in front, such as ":6500" for port 6500.
  std::string local(1, ':');
  local += std::to_string(port);
  PT2Socket* s = nullptr;
  // PT2 takes the outgoing size first, the reverse of this function's own parameter order.
  const int r = pt2CreateSocketOn(&s, local.c_str(), outgoingSize, incomingSize, std::move(sc));
  if (r != kPT2Success) return r == kPT2OutOfMemory ? kUdpOutOfMemory : kUdpNotInitialised;
  u.socket = s;
  u.initialised = true;
  // Worked out before the move below, which leaves the callbacks in an unspecified state.
  u.hasAppCallbacks = callbacks.connected || callbacks.received || callbacks.closed || callbacks.ping ||
                      callbacks.connectAttempt;
  u.app = std::move(callbacks);
  return kUdpSuccess;
}

bool UdpLayerIsInitialised() { return Udp().initialised; }
uint16_t UdpLayerGetLocalPort() { return Udp().initialised ? pt2LocalPort(Udp().socket) : 0; }
bool UdpLayerIsUnused() { return Udp().channels.empty(); }
bool UdpLayerHasNoCallbacks() { return !Udp().hasAppCallbacks; }
PT2Socket* UdpLayerSocketForTests() { return Udp().socket; }

// Empties the state before closing the socket, so a closed callback raised by the close finds no
// peer and returns without calling a handler. The socket is kept in a local because the shared
// pointer is already null by then.
void UdpLayerShutdown() {
  UdpLayerState& u = Udp();
  if (!u.initialised) return;
  PT2Socket* s = u.socket;
  u.socket = nullptr;
  u.initialised = false;
  u.peers.clear();
  u.channels.clear();
  u.app = UdpAppCallbacks();
  u.hasAppCallbacks = false;
  pt2CloseSocketAll(s);
}

int UdpLayerAddChannel(const char* name, UdpChannelHandlers handlers) {
  UdpName n;
  if (!UdpMakeName(name, &n)) return kUdpBadArgument;
  if (!Udp().initialised) return kUdpNotInitialised;
  // A second registration under the same name is refused and the first handlers stay in place.
  if (UdpFindChannel(n)) return kUdpAlreadyConnected;
  UdpChannel c;
  c.name = n;
  c.handlers = std::move(handlers);
  Udp().channels.push_back(std::move(c));
  return kUdpSuccess;
}

int UdpLayerRemoveChannel(const char* name) {
  UdpName n;
  if (!UdpMakeName(name, &n)) return kUdpBadArgument;
  auto& v = Udp().channels;
  const size_t before = v.size();
  v.erase(std::remove_if(v.begin(), v.end(), [&](const UdpChannel& c) { return c.name == n; }), v.end());
  // Peers forget the name but their connections stay open. Later messages that carry it go to the
  // application callback, name included.
  for (UdpPeer& p : Udp().peers) p.channels.erase(std::remove(p.channels.begin(), p.channels.end(), n), p.channels.end());
  return v.size() == before ? kUdpBadArgument : kUdpSuccess;
}

// Reuses the connection to an address if there is one, otherwise opens it with the padded channel
// name as the connect message, which the remote layer reads in UdpConnectAttempt. A name that is
// not registered here marks the peer as the application's.
int UdpLayerConnectPeer(uint32_t ip, uint16_t port, const char* channel, uint32_t timeoutMs) {
  UdpName n;
  if (!UdpMakeName(channel, &n)) return kUdpBadArgument;
  UdpLayerState& u = Udp();
  if (!u.initialised) return kUdpNotInitialised;
  const bool registered = UdpFindChannel(n) != nullptr;
  if (UdpPeer* p = UdpFindPeer(ip, port)) {
    if (registered) UdpAddChannelToPeer(p, n);
    else p->app = true;
    // No connected event follows from this call; the caller learns from the result that a record
    // exists, which may still be connecting.
    return kUdpAlreadyConnected;
  }
  const std::string address = std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 255) + "." +
                              std::to_string((ip >> 8) & 255) + "." + std::to_string(ip & 255) + ":" +
                              std::to_string(port);
  UdpPeer p;
  p.ip = ip;
  p.port = port;
  p.app = !registered;
  if (registered) p.channels.push_back(n);
  // Added before connecting so that a callback raised inside pt2ConnectTo can already find the
  // peer.
  u.peers.push_back(p);
  PT2Connection* c = nullptr;
  const int r = pt2ConnectTo(&c, u.socket, address.c_str(), n.data(), static_cast<int>(kUdpChannelNameSize), timeoutMs,
                             UdpConnCallbacks(), false);
  if (r != kPT2Success || !c) {
    UdpRemovePeer(ip, port);
    return r == kPT2BadAddress ? kUdpBadArgument : kUdpSendFailed;
  }
  // Looked up again, as callbacks during the connect may have moved or removed the record.
  if (UdpPeer* q = UdpFindPeer(ip, port)) q->conn = c;
  return kUdpSuccess;
}

int UdpLayerSend(uint32_t ip, uint16_t port, const char* channel, const void* data, int length, bool reliable) {
  UdpName n;
  if (!UdpMakeName(channel, &n) || length < 0 || (!data && length > 0)) return kUdpBadArgument;
  if (!Udp().initialised) return kUdpNotInitialised;
  UdpPeer* p = UdpFindPeer(ip, port);
  if (!p || !p->conn) return kUdpNoConnection;
  const int total = static_cast<int>(kUdpChannelNameSize) + length;
  // Only reliable messages are checked for room beforehand. A payload of 100 bytes makes a total
  // of 116 and needs at least 123 bytes free.
  if (reliable && pt2FreeSpace(p->conn) < total + 7) return kUdpBufferFull;
  std::vector<uint8_t> m(n.begin(), n.end());
  if (length > 0) m.insert(m.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
  return pt2SendMessage(p->conn, m.data(), static_cast<int>(m.size()), reliable) == kPT2Success ? kUdpSuccess
                                                                                              : kUdpSendFailed;
}

int UdpLayerPeerState(uint32_t ip, uint16_t port) {
  UdpPeer* p = UdpFindPeer(ip, port);
  return p && p->conn ? pt2ConnectionStateOf(p->conn) : kPT2Closed;
}

int UdpLayerFreeSpace(uint32_t ip, uint16_t port) {
  UdpPeer* p = UdpFindPeer(ip, port);
  return p && p->conn ? pt2FreeSpace(p->conn) : 0;
}

// Leaves the record in place; the closed callback removes it after telling the handlers.
int UdpLayerClosePeer(uint32_t ip, uint16_t port) {
  UdpPeer* p = UdpFindPeer(ip, port);
  if (!p || !p->conn) return kUdpNoConnection;
  pt2CloseConnection(p->conn, false);
  return kUdpSuccess;
}

void UdpLayerPoll() {
  if (Udp().initialised) pt2PollSocket(Udp().socket);
}

}  // namespace OnlineSvc
