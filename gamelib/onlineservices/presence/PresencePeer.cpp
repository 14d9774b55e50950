// Peer sessions with buddies over the shared UDP layer: authentication by
// signature, text messages, pings, key-table answers, and the refusal of
// offered file transfers. Everything a peer sends is checked; a violation
// closes that peer only.
#include "gamelib/onlineservices/presence/PresencePeer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "gamelib/onlineservices/presence/PresenceConnectionData.h"
#include "gamelib/onlineservices/udplayer/UdpLayer.h"
#include "gamelib/onlineservices/util/OlsClock.h"
#include "pl/time.h"

namespace OnlineSvc {

namespace {

constexpr const char* kPrsChannel = "svcpresence";
constexpr uint32_t kPrsPeerConnectTimeoutMs = 10000;
constexpr uint32_t kPrsPeerExpiryMs = 10000u * 1000u;

enum PrsPeerType : int {
  kPrsPeerText = 1,
  kPrsPeerUtm = 5,
  kPrsPeerPing = 102,
  kPrsPeerPong = 103,
  kPrsPeerKeysRequest = 104,
  kPrsPeerKeysReply = 105,
  kPrsPeerXferRequest = 200,
  kPrsPeerXferReply = 201,
  kPrsPeerXferLast = 208,
};

PrsPeer* PrsFindPeerByAddress(PrsConnection* c, uint32_t ip, uint16_t port) {
  for (auto& p : c->peers)
    if (p->ip == ip && p->port == port && p->state != kPrsPeerClosed) return p.get();
  return nullptr;
}

PrsPeer* PrsFindPeerByProfile(PrsConnection* c, int32_t profileId) {
  for (auto& p : c->peers)
    if (p->profileId == profileId && p->state != kPrsPeerClosed) return p.get();
  return nullptr;
}

void PrsPeerTouch(PrsPeer* p) { p->expiry = OlsTickNow() + kPrsPeerExpiryMs; }

void PrsPeerSendRaw(PrsPeer* p, const std::string& data) {
  UdpLayerSend(p->ip, p->port, kPrsChannel, data.data(), static_cast<int>(data.size()), true);
  PrsPeerTouch(p);
}

void PrsPeerFlushQueue(PrsPeer* p) {
  while (p->state == kPrsPeerAuthenticated && !p->queue.empty()) {
    const PrsPeerMessage& m = p->queue.front();
    const std::string frame = PrsPeerMakeFrame(m.type, "", m.payload);
    if (UdpLayerSend(p->ip, p->port, kPrsChannel, frame.data(), static_cast<int>(frame.size()), true) != kUdpSuccess)
      return;  // the buffer is full: next pass
    PrsPeerTouch(p);
    p->queue.pop_front();
  }
}

// Closing hands unsent messages of the buddy-message kinds to the server.
void PrsPeerClose(PrsConnection* c, PrsPeer* p, const char* error) {
  if (p->state == kPrsPeerClosed) return;
  p->state = kPrsPeerClosed;
  for (const PrsPeerMessage& m : p->queue)
    if (m.type < 100 && p->profileId > 0) PrsSendBuddyMessageType(c, p->profileId, m.type, m.payload);
  p->queue.clear();
  if (error) PrsQueueError(c, kPrsNetworkError, kPrsErrNetwork, error, false);
  if (p->ip) UdpLayerClosePeer(p->ip, p->port);
}

std::string PrsXferField(const std::string& header, const char* key, size_t limit) {
  std::string v;
  PrsValue(header, key, &v, limit);
  return v;
}

void PrsPeerTransferRequest(PrsConnection* c, PrsPeer* p, const PrsPeerFrame& f) {
  const std::string xfer = PrsXferField(f.header, "xfer", 40);
  int32_t version = 0, count = 0;
  bool ok = c->callbacks[kPrsCbTransfer] && PrsIntValue(f.header, "version", &version) && version > 0 &&
            PrsIntValue(f.header, "num", &count) && count >= 0 && count <= 1000;
  std::vector<std::string> names;
  for (int32_t i = 0; ok && i < count; ++i) {
    std::string name;
    const std::string key = "name" + std::to_string(i);
    ok = PrsValue(f.header, key.c_str(), &name, 300) && PrsTransferNameAcceptable(name);
    names.push_back(name);
  }
  if (!ok) {
    PrsPeerSendRaw(p, PrsPeerMakeFrame(kPrsPeerXferReply, "\\xfer\\" + xfer + "\\version\\1\\result\\2", ""));
    return;
  }
  auto t = std::make_unique<PrsTransfer>();
  t->incoming = true;
  t->transferId = c->nextTransferId++;
  t->profileId = p->profileId;
  t->names = names;
  t->lastActivity = OlsTickNow();
  t->xfer = xfer;
  t->peerIp = p->ip;
  t->peerPort = p->port;
  PrsTransfer* raw = t.get();
  c->transfers.push_back(std::move(t));
  PRSConnection* h = c->handle;
  const std::string message = f.payload.substr(0, 1024);
  const int files = count;
  PrsQueueCallback(c, kPrsCbTransfer, [h, raw, files, message](PrsCallback cb, void* param) {
    PrsTransferArg arg{raw, kPrsTransferRequest, files, message.c_str()};
    cb(h, &arg, param);
  });
}

void PrsPeerMessageIn(PrsConnection* c, PrsPeer* p, const PrsPeerFrame& f) {
  const uint32_t now = static_cast<uint32_t>(pl::UnixTime());
  switch (f.type) {
    case kPrsPeerText:
    case kPrsPeerUtm: {
      PRSConnection* h = c->handle;
      const int32_t from = p->profileId;
      const std::string text = f.payload.substr(0, 4095);
      PrsQueueCallback(c, f.type == kPrsPeerText ? kPrsCbBuddyMessage : kPrsCbBuddyUtm,
                       [h, from, now, text](PrsCallback cb, void* param) {
                         PrsBuddyMessageArg arg{from, now, text.c_str()};
                         cb(h, &arg, param);
                       });
      return;
    }
    case kPrsPeerPing:
      PrsPeerSendRaw(p, PrsPeerMakeFrame(kPrsPeerPong, "", "1"));
      return;
    case kPrsPeerKeysRequest:
      // The game keeps no keys: an empty table.
      PrsPeerSendRaw(p, PrsPeerMakeFrame(kPrsPeerKeysReply, "", "\\keys\\0"));
      return;
    case kPrsPeerKeysReply:
      if (f.payload.compare(0, 6, "\\keys\\") != 0)
        PrsQueueError(c, kPrsNetworkError, kPrsErrParse, "Error reading keys reply message", false);
      return;
    case kPrsPeerXferRequest:
      return PrsPeerTransferRequest(c, p, f);
    default:
      return;  // pongs, and transfer steps that find no accepted transfer
  }
}

void PrsPeerInput(PrsConnection* c, PrsPeer* p, const uint8_t* data, int length) {
  if (p->input.size() + static_cast<size_t>(length) > kPrsPeerHeaderCap + kPrsPeerPayloadCap + 2)
    return PrsPeerClose(c, p, nullptr);
  p->input.append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
  PrsPeerTouch(p);
  while (p->state != kPrsPeerClosed) {
    if (p->state == kPrsPeerWaitAuth || p->state == kPrsPeerConnecting) {
      const size_t end = p->input.find(kPrsFinal);
      if (end == std::string::npos) {
        if (p->input.size() > kPrsPeerHeaderCap) PrsPeerClose(c, p, nullptr);
        return;
      }
      const std::string m = p->input.substr(0, end);
      p->input.erase(0, end + std::strlen(kPrsFinal));
      if (p->state == kPrsPeerConnecting) {
        if (PrsStartsWith(m, "aack")) {
          p->state = kPrsPeerAuthenticated;
          PrsPeerFlushQueue(p);
        } else {
          PrsPeerClose(c, p, "Error getting buddy authorization.");
        }
        continue;
      }
      int32_t pid = 0;
      std::string sig;
      const bool ok = PrsStartsWith(m, "auth") && PrsIntValue(m, "pid", &pid) && pid > 0 &&
                      PrsValue(m, "sig", &sig, 32) && sig.size() == 32 && c->profileId > 0 &&
                      sig == PrsPeerSignature(c->password, c->profileId, pid);
      if (!ok) {
        PrsPeerSendRaw(p, std::string("\\anack\\") + kPrsFinal);
        PrsPeerClose(c, p, nullptr);
        return;
      }
      p->profileId = pid;
      p->state = kPrsPeerAuthenticated;
      PrsPeerSendRaw(p, std::string("\\aack\\") + kPrsFinal);
      continue;
    }
    if (p->state != kPrsPeerAuthenticated) return;
    PrsPeerFrame f;
    const int r = PrsPeerTakeFrame(&p->input, &f);
    if (r == kPrsFrameNeedMore) return;
    if (r == kPrsFrameBad) return PrsPeerClose(c, p, nullptr);
    PrsPeerMessageIn(c, p, f);
  }
}

void PrsPeerConnectNow(PrsConnection* c, PrsPeer* p) {
  if (!p->ip || !p->port) return PrsPeerClose(c, p, "Error connecting to a peer.");
  const int r = UdpLayerConnectPeer(p->ip, p->port, kPrsChannel, kPrsPeerConnectTimeoutMs);
  if (r != kUdpSuccess && r != kUdpAlreadyConnected)
    return PrsPeerClose(c, p, "There was an error starting communication with a peer.");
  p->state = kPrsPeerConnecting;
  if (r == kUdpAlreadyConnected && UdpLayerPeerState(p->ip, p->port) == kPT2Connected) {
    const PrsProfile* prof = c->cache.Find(p->profileId);
    PrsPeerSendRaw(p, "\\auth\\\\pid\\" + std::to_string(c->profileId) + "\\nick\\" + c->nick + "\\sig\\" +
                          (prof ? prof->signature : std::string()) + kPrsFinal);
  }
}

}  // namespace

int PrsPeerTakeFrame(std::string* input, PrsPeerFrame* frame) {
  const size_t nl = input->find('\n');
  if (nl == std::string::npos) return input->size() > kPrsPeerHeaderCap ? kPrsFrameBad : kPrsFrameNeedMore;
  if (nl > kPrsPeerHeaderCap) return kPrsFrameBad;
  const std::string header = input->substr(0, nl);
  static const char kMsg[] = "\\msg\\";
  if (header.size() < 5 || header.compare(header.size() - 5, 5, kMsg) != 0) return kPrsFrameBad;
  // The keys before "\msg\" only: the type and length must be in the header proper.
  const std::string keys = header.substr(0, header.size() - 4);
  int32_t type = 0, length = 0;
  if (!PrsStartsWith(keys, "m") || !PrsIntValue(keys, "m", &type) || !PrsIntValue(keys, "len", &length) ||
      length < 0 || static_cast<size_t>(length) > kPrsPeerPayloadCap)
    return kPrsFrameBad;
  const size_t need = nl + 1 + static_cast<size_t>(length) + 1;
  if (input->size() < need) return kPrsFrameNeedMore;
  if ((*input)[need - 1] != '\0') return kPrsFrameBad;
  frame->type = type;
  frame->header = keys;
  frame->payload = input->substr(nl + 1, static_cast<size_t>(length));
  input->erase(0, need);
  return kPrsFrameOk;
}

std::string PrsPeerMakeFrame(int type, const std::string& extraKeys, const std::string& payload) {
  std::string f = "\\m\\" + std::to_string(type) + extraKeys + "\\len\\" + std::to_string(payload.size()) + "\\msg\\\n";
  f += payload;
  f += '\0';
  return f;
}

bool PrsTransferNameAcceptable(const std::string& name) {
  if (name.empty() || name.size() > 259) return false;
  if (name.find("//") != std::string::npos || name.find("./") != std::string::npos) return false;
  if (name.back() == '.' || name.front() == '/') return false;
  return name.find_first_of(":*?\"<>|\n") == std::string::npos;
}

std::string PrsPeerSignature(const std::string& password, int receiverProfileId, int senderProfileId) {
  return PrsMd5Hex(password + std::to_string(receiverProfileId) + std::to_string(senderProfileId));
}

namespace {

// The presence connections of the process share the one "svcpresence"
// channel: events go to the connection that knows the peer, new incoming
// peers to the first connection.
std::vector<PrsConnection*>& PrsChannelUsers() {
  static std::vector<PrsConnection*> users;
  return users;
}

PrsConnection* PrsOwnerOf(uint32_t ip, uint16_t port, PrsPeer** peer) {
  for (PrsConnection* c : PrsChannelUsers())
    if ((*peer = PrsFindPeerByAddress(c, ip, port)) != nullptr) return c;
  *peer = nullptr;
  return PrsChannelUsers().empty() ? nullptr : PrsChannelUsers().front();
}

UdpChannelHandlers PrsChannelHandlers() {
  UdpChannelHandlers h;
  h.connected = [](uint32_t ip, uint16_t port, int result) {
    PrsPeer* p = nullptr;
    PrsConnection* c = PrsOwnerOf(ip, port, &p);
    if (!c) return;
    if (!p) {
      if (result != kPT2ConnectSuccess) return;
      // A buddy opened a session: it must authenticate first.
      auto n = std::make_unique<PrsPeer>();
      n->state = kPrsPeerWaitAuth;
      n->ip = ip;
      n->port = port;
      PrsPeerTouch(n.get());
      c->peers.push_back(std::move(n));
      return;
    }
    if (result != kPT2ConnectSuccess) return PrsPeerClose(c, p, "There was an error starting communication with a peer.");
    if (p->state == kPrsPeerConnecting) {
      const PrsProfile* prof = c->cache.Find(p->profileId);
      PrsPeerSendRaw(p, "\\auth\\\\pid\\" + std::to_string(c->profileId) + "\\nick\\" + c->nick + "\\sig\\" +
                            (prof ? prof->signature : std::string()) + kPrsFinal);
    }
  };
  h.received = [](uint32_t ip, uint16_t port, const uint8_t* data, int length, bool) {
    PrsPeer* p = nullptr;
    PrsConnection* c = PrsOwnerOf(ip, port, &p);
    if (c && p) PrsPeerInput(c, p, data, length);
  };
  h.closed = [](uint32_t ip, uint16_t port, int) {
    PrsPeer* p = nullptr;
    PrsConnection* c = PrsOwnerOf(ip, port, &p);
    if (c && p) {
      p->ip = 0;  // the layer has already dropped it
      PrsPeerClose(c, p, nullptr);
    }
  };
  return h;
}

}  // namespace

bool PrsPeersStart(PrsConnection* c) {
  auto& users = PrsChannelUsers();
  if (users.empty() && UdpLayerAddChannel(kPrsChannel, PrsChannelHandlers()) != kUdpSuccess) return false;
  if (std::find(users.begin(), users.end(), c) == users.end()) users.push_back(c);
  c->udpChannelOpen = true;
  return true;
}

void PrsPeersStop(PrsConnection* c) {
  for (auto& p : c->peers)
    if (p->state != kPrsPeerClosed && p->ip) UdpLayerClosePeer(p->ip, p->port);
  c->peers.clear();
  auto& users = PrsChannelUsers();
  if (c->udpChannelOpen) {
    users.erase(std::remove(users.begin(), users.end(), c), users.end());
    if (users.empty()) UdpLayerRemoveChannel(kPrsChannel);
  }
  c->udpChannelOpen = false;
  if (UdpLayerIsInitialised() && UdpLayerIsUnused() && UdpLayerHasNoCallbacks()) UdpLayerShutdown();
}

void PrsPeersProcess(PrsConnection* c) {
  UdpLayerPoll();
  const uint32_t now = OlsTickNow();
  for (auto& p : c->peers) {
    if (p->state == kPrsPeerWaitProfile) {
      const PrsProfile* prof = c->cache.Find(p->profileId);
      bool pending = false;
      for (const PrsOperation& op : c->operations)
        if (op.id == p->profileOpId && !op.done) pending = true;
      if (!pending) {
        if (prof && prof->signature.size() == 32) PrsPeerConnectNow(c, p.get());
        else PrsPeerClose(c, p.get(), "Error getting buddy authorization.");
      }
    }
    if (p->state == kPrsPeerAuthenticated) PrsPeerFlushQueue(p.get());
    if (p->state != kPrsPeerClosed && static_cast<int32_t>(now - p->expiry) > 0) PrsPeerClose(c, p.get(), nullptr);
  }
  c->peers.erase(std::remove_if(c->peers.begin(), c->peers.end(),
                                [](const std::unique_ptr<PrsPeer>& p) { return p->state == kPrsPeerClosed; }),
                 c->peers.end());
}

int prsSendBuddyMessage(PRSConnection* connection, int32_t profileId, const char* message) {
  if (!connection || !*connection || !message) return kPrsParameterError;
  PrsConnection* c = *connection;
  if (c->state != kPrsLoggedIn) return kPrsParameterError;
  PrsPeerMessage m;
  m.type = kPrsPeerText;
  m.payload.assign(message, std::min<size_t>(std::strlen(message), 4095));
  if (PrsPeer* p = PrsFindPeerByProfile(c, profileId)) {
    p->queue.push_back(m);
    PrsPeerFlushQueue(p);
    return kPrsNoError;
  }
  const PrsProfile* prof = c->cache.Find(profileId);
  if (prof && prof->buddy && prof->buddy->ip && prof->buddy->port && !c->firewall) {
    auto p = std::make_unique<PrsPeer>();
    p->profileId = profileId;
    p->ip = pl::NetToHost32(prof->buddy->ip);
    p->port = prof->buddy->port;
    p->queue.push_back(m);
    PrsPeerTouch(p.get());
    PrsPeer* raw = p.get();
    c->peers.push_back(std::move(p));
    if (prof->signature.size() == 32) {
      PrsPeerConnectNow(c, raw);
    } else {
      // The buddy's signature comes with its profile.
      PrsOperation op;
      op.kind = kPrsOpProfile;
      op.id = c->nextOperationId++;
      op.profileId = profileId;
      c->operations.push_front(op);
      raw->state = kPrsPeerWaitProfile;
      raw->profileOpId = op.id;
      PrsQueueOutput(c, "\\getprofile\\\\sesskey\\" + std::to_string(c->sessionKey) + "\\profileid\\" +
                            std::to_string(profileId) + "\\id\\" + std::to_string(op.id) + kPrsFinal);
    }
    return kPrsNoError;
  }
  return PrsSendBuddyMessageType(c, profileId, kPrsPeerText, m.payload);
}

int prsRejectFileTransfer(PRSConnection* connection, PrsTransfer* transfer, const char* reason) {
  if (!connection || !*connection) return kPrsParameterError;
  PrsConnection* c = *connection;
  auto it = std::find_if(c->transfers.begin(), c->transfers.end(),
                         [&](const std::unique_ptr<PrsTransfer>& t) { return t.get() == transfer; });
  if (it == c->transfers.end() || !(*it)->incoming) return kPrsParameterError;
  PrsPeer* p = PrsFindPeerByAddress(c, (*it)->peerIp, (*it)->peerPort);
  if (p)
    PrsPeerSendRaw(p, PrsPeerMakeFrame(kPrsPeerXferReply, "\\xfer\\" + (*it)->xfer + "\\version\\1\\result\\1",
                                       PrsCleanText(reason ? reason : "", 1024)));
  c->transfers.erase(it);
  return kPrsNoError;
}

}  // namespace OnlineSvc
