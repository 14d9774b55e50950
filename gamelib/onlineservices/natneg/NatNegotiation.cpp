/*
 * Drives each negotiation through the states of a NatRecord, from the init packets over the mutual
 * pings to the report. NatNegotiateBegin creates the record and sends the first inits;
 * NatNegotiateThink must then be called regularly, since it reads the record's own socket, resends
 * on deadlines and erases ended records. Datagrams that arrive on the game socket come in through
 * NatNegotiateProcessPacket and join the same NatHandle. Outcomes pass through NatFinish, and
 * NatDeliver ends the record before it calls the completion callback, still under the lock.
 */
#include "gamelib/onlineservices/natneg/NatNegotiation.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "gamelib/onlineservices/availability/Availability.h"
#include "gamelib/onlineservices/util/OlsClock.h"
#include "gamelib/onlineservices/util/OlsModuleLock.h"
#include "gamelib/onlineservices/util/OlsNetUtil.h"

namespace OnlineSvc {
namespace {

constexpr uint32_t kNatInitRetryMs = 500;
constexpr int kNatInitRetries = 10;
// Counted from the last needed init ack: how long the partner may take to register before the
// negotiation gives up.
constexpr uint32_t kNatConnectWaitMs = 60000;
constexpr uint32_t kNatPingRetryMs = 700;
constexpr int kNatPingRetries = 7;
// After both sides have heard each other the record lingers this long, so that a peer whose last
// ping got lost can still be answered.
constexpr uint32_t kNatFinishWaitMs = 5000;
constexpr uint32_t kNatReportRetryMs = 1000;
constexpr int kNatReportRetries = 5;
// One past the last NatResult value, so an undecided record can't be mistaken for a real outcome.
constexpr int kNatNoResult = 5;

// One negotiation. ownSocket belongs to the record until NatEnd closes it or leaves it to the
// caller; gameSocket is the caller's, may be invalid, and is never closed here. The deadline and
// retry fields are reused by each state in turn.
struct NatRecord {
  pl::Socket ownSocket = pl::kInvalidSocket;
  pl::Socket gameSocket = pl::kInvalidSocket;
  uint32_t cookie = 0;
  uint8_t clientIndex = 0;
  int state = kNatStateInitSent;
  bool initAcked[4] = {};
  uint32_t deadline = 0;
  int retriesAllowed = 0, retries = 0;
  pl::SockAddrIn remote;
  // Set once a ping from the peer has arrived, and sent to the peer as the heard flag.
  bool gotRemoteData = false;
  // Set once a ping carrying that flag has gone out. Until then the peer can't know that its pings
  // get through.
  bool toldRemote = false;
  int result = kNatNoResult;
  pl::Socket resultSocket = pl::kInvalidSocket;
  pl::SockAddrIn resultAddress;
  NatProgressCallback progress = nullptr;
  NatCompletedCallback completed = nullptr;
  void* user = nullptr;
};

// State shared by the negotiations. Records are held by pointer, so a NatRecord keeps its address
// when a callback begins another negotiation and the vector grows. A server address of 0 means not
// resolved yet.
struct NatModule {
  std::vector<std::unique_ptr<NatRecord>> records;
  std::string domain = "qrb09.invalid";
  std::string overrides[3];
  uint16_t ports[3] = {kNatServerPort, kNatServerPort, kNatServerPort};
  uint32_t servers[3] = {};
};

NatModule& Nat() {
  static NatModule m;
  return m;
}

// A datagram from the game socket belongs to a negotiation that uses one;
// both sides of one cookie may live in one process (tests, two copies).
NatRecord* NatFind(uint32_t cookie, bool viaGameSocket) {
  // Fallback for a game-socket datagram: a record without a game socket is returned only when no
  // live record with that cookie has one.
  NatRecord* any = nullptr;
  for (auto& r : Nat().records) {
    if (r->cookie != cookie || r->state == kNatStateEnded) continue;
    if (!viaGameSocket || r->gameSocket != pl::kInvalidSocket) return r.get();
    if (!any) any = r.get();
  }
  return any;
}

bool NatCheckDatagram(const uint8_t* data, size_t length, uint32_t* cookie) {
  if (!NatHasMagic(data, length) || length < 12) return false;
  const uint8_t type = data[7];
  // Connect and ping are read up to byte 19, the other types are held to 21 bytes. NatHandle
  // indexes the packet without further checks and relies on this minimum.
  const size_t needed = (type == kNatConnect || type == kNatPing) ? 20 : 21;
  if (length < needed) return false;
  *cookie = (uint32_t(data[8]) << 24) | (uint32_t(data[9]) << 16) | (uint32_t(data[10]) << 8) | data[11];
  return true;
}

// The signed difference keeps working when the tick counter wraps: with a deadline of 0x10 and a
// clock at 0xFFFFFFF0 it is -32, so the deadline still lies ahead.
bool NatPastDeadline(const NatRecord* r) { return static_cast<int32_t>(OlsTickNow() - r->deadline) >= 0; }

void NatHead(uint8_t* b, uint8_t type, uint32_t cookie) {
  std::memcpy(b, kNatMagic, 6);
  b[6] = kNatVersion;
  b[7] = type;
  b[8] = static_cast<uint8_t>(cookie >> 24);
  b[9] = static_cast<uint8_t>(cookie >> 16);
  b[10] = static_cast<uint8_t>(cookie >> 8);
  b[11] = static_cast<uint8_t>(cookie);
}

void NatSend(pl::Socket s, const uint8_t* data, size_t length, const pl::SockAddrIn& to) {
  if (s == pl::kInvalidSocket) return;
  pl::NetError err = pl::kNetOk;
  pl::SocketSendTo(s, data, length, to, &err);
}

pl::SockAddrIn NatServer(int i) { return pl::MakeSockAddr(Nat().servers[i], Nat().ports[i]); }

uint16_t NatBoundPort(pl::Socket s) {
  pl::SockAddrIn a;
  return pl::SocketGetLocalAddr(s, &a) ? pl::NetToHost16(a.port) : 0;
}

// Sends an init for each port type not yet acknowledged, so a resend repeats only what is missing.
// Type 0 leaves from the game socket and the rest from the own socket, which lets the servers see
// the public mapping of both.
void NatSendInit(NatRecord* r) {
  const std::string game = AvailabilityGameName();
  const uint32_t local = GetLocalAddress();
  for (int portType = 0; portType < 4; ++portType) {
    if (r->initAcked[portType]) continue;
    if (portType == 0 && r->gameSocket == pl::kInvalidSocket) continue;
    uint8_t b[22 + 64] = {};
    NatHead(b, kNatInit, r->cookie);
    b[12] = static_cast<uint8_t>(portType);
    b[13] = r->clientIndex;
    b[14] = r->gameSocket != pl::kInvalidSocket ? 1 : 0;
    b[15] = static_cast<uint8_t>(local >> 24);
    b[16] = static_cast<uint8_t>(local >> 16);
    b[17] = static_cast<uint8_t>(local >> 8);
    b[18] = static_cast<uint8_t>(local);
    uint16_t localPort = 0;
    // Types 2 and 3 report the local port that the peer will finally talk to; types 0 and 1 leave
    // it 0.
    if (portType >= 2)
      localPort = NatBoundPort(r->gameSocket != pl::kInvalidSocket ? r->gameSocket : r->ownSocket);
    b[19] = static_cast<uint8_t>(localPort >> 8);
    b[20] = static_cast<uint8_t>(localPort);
    // With at most 63 characters the name and its terminator end at byte 84, within the 86 byte
    // buffer.
    const size_t nameLength = game.size() < 63 ? game.size() : 63;
    std::memcpy(b + 21, game.data(), nameLength);
    b[21 + nameLength] = 0;
    const size_t length = 22 + nameLength;
    const pl::Socket from = portType == 0 ? r->gameSocket : r->ownSocket;
    // Port types 0 and 1 go to server 0, type 2 to server 1 and type 3 to server 2.
    NatSend(from, b, length, NatServer(portType <= 1 ? 0 : portType - 1));
  }
  r->deadline = OlsTickNow() + kNatInitRetryMs;
  r->retriesAllowed = kNatInitRetries;
}

void NatSendPing(NatRecord* r) {
  uint8_t b[20] = {};
  NatHead(b, kNatPing, r->cookie);
  const uint32_t a = pl::NetToHost32(r->remote.addr);
  const uint16_t p = pl::NetToHost16(r->remote.port);
  b[12] = static_cast<uint8_t>(a >> 24);
  b[13] = static_cast<uint8_t>(a >> 16);
  b[14] = static_cast<uint8_t>(a >> 8);
  b[15] = static_cast<uint8_t>(a);
  b[16] = static_cast<uint8_t>(p >> 8);
  b[17] = static_cast<uint8_t>(p);
  b[18] = r->gotRemoteData ? 1 : 0;
  // Tells the peer that this side has already heard it confirm, so it needs no further answer.
  b[19] = r->state != kNatStatePinging ? 1 : 0;
  NatSend(r->gameSocket != pl::kInvalidSocket ? r->gameSocket : r->ownSocket, b, sizeof(b), r->remote);
  r->deadline = OlsTickNow() + kNatPingRetryMs;
  r->retriesAllowed = kNatPingRetries;
  if (r->gotRemoteData) r->toldRemote = true;
}

void NatSendReport(NatRecord* r) {
  uint8_t b[73] = {};
  NatHead(b, kNatReport, r->cookie);
  b[13] = r->clientIndex;
  b[14] = r->result == kNatSuccess ? 1 : 0;
  b[15] = 6;  // NAT type, little-endian: this client does not classify its NAT
  const std::string game = AvailabilityGameName();
  // A name of 49 characters fills bytes 23 to 71 and leaves byte 72 as the terminator.
  std::memcpy(b + 23, game.data(), game.size() < 49 ? game.size() : 49);
  NatSend(r->ownSocket, b, sizeof(b), NatServer(0));
}

// Closes the own socket unless it is the result being handed to the caller. The record stays
// listed as ended until the next think, so code that still holds the pointer may go on reading it.
void NatEnd(NatRecord* r) {
  if (r->ownSocket != pl::kInvalidSocket && r->ownSocket != r->resultSocket) pl::SocketClose(r->ownSocket);
  r->ownSocket = pl::kInvalidSocket;
  r->state = kNatStateEnded;
}

void NatDeliver(NatRecord* r) {
  // The results are copied and the record ended before the callback runs, so a callback that
  // cancels or reuses the same cookie no longer finds this negotiation.
  NatCompletedCallback cb = r->completed;
  const int result = r->result;
  const pl::Socket s = r->resultSocket;
  const pl::SockAddrIn a = r->resultAddress;
  void* user = r->user;
  NatEnd(r);
  if (cb) cb(result, s, a, user);
}

void NatFinish(NatRecord* r, int result, pl::Socket socket, const pl::SockAddrIn& address) {
  r->result = result;
  // Neither outcome got as far as pinging, so no report is sent and the caller hears at once.
  // Other results wait in the report state until the server acknowledges or the retries run out.
  if (result == kNatPartnerNeverRegistered || result == kNatInitTimeout) {
    r->resultSocket = pl::kInvalidSocket;
    r->resultAddress = address;
    NatDeliver(r);
    return;
  }
  r->resultSocket = result == kNatSuccess ? socket : pl::kInvalidSocket;
  r->resultAddress = address;
  r->state = kNatStateReportSent;
  r->retries = 0;
  r->retriesAllowed = kNatReportRetries;
  r->deadline = OlsTickNow() + kNatReportRetryMs;
  NatSendReport(r);
}

void NatHandle(NatRecord* r, const uint8_t* d, size_t length, const pl::SockAddrIn& from) {
  switch (d[7]) {
    case kNatInitAck: {
      const uint8_t portType = d[12];
      if (portType > 3) return;
      r->initAcked[portType] = true;
      // The game socket's ack counts only when there is a game socket, since no type 0 init is
      // sent without one.
      const bool all = r->initAcked[1] && r->initAcked[2] && r->initAcked[3] &&
                       (r->gameSocket == pl::kInvalidSocket || r->initAcked[0]);
      if (r->state == kNatStateInitSent && all) {
        r->state = kNatStateInitAcked;
        r->deadline = OlsTickNow() + kNatConnectWaitMs;
        if (r->progress) r->progress(1, r->user);
      }
      break;
    }
    // Echoes the packet with only its type changed, from the own socket to whoever sent it.
    case kNatAddressTest: {
      uint8_t b[21];
      std::memcpy(b, d, 21);
      b[7] = kNatAddressTestAnswer;
      NatSend(r->ownSocket, b, sizeof(b), from);
      break;
    }
    case kNatConnect: {
      const uint8_t finished = d[19];
      // The ack goes out before the state check, so a repeated connect is acknowledged again even
      // when pinging has already begun.
      if (finished == 0) {
        uint8_t ack[21] = {};
        NatHead(ack, kNatConnectAck, r->cookie);
        ack[13] = r->clientIndex;
        NatSend(r->ownSocket, ack, sizeof(ack), from);
      }
      // A connect is also accepted in the init-sent state, because it can overtake the last init
      // ack. Later ones must not restart the pings.
      if (r->state > kNatStateInitAcked) return;
      const pl::SockAddrIn none;
      if (finished != 0) {
        NatFinish(r, finished == 1 ? kNatPartnerNeverRegistered : finished == 2 ? kNatInitTimeout : kNatUnknownError,
                  pl::kInvalidSocket, none);
        return;
      }
      const uint32_t a = (uint32_t(d[12]) << 24) | (uint32_t(d[13]) << 16) | (uint32_t(d[14]) << 8) | d[15];
      const uint16_t p = static_cast<uint16_t>((d[16] << 8) | d[17]);
      r->remote = pl::MakeSockAddr(a, p);
      r->retries = 0;
      r->state = kNatStatePinging;
      if (r->progress) r->progress(2, r->user);
      NatSendPing(r);
      break;
    }
    case kNatPing: {
      // A peer may ping before the connect has told this side about it; such early pings are
      // dropped and its resends are relied on.
      if (r->state == kNatStateInitSent || r->state == kNatStateInitAcked) return;
      if (r->state >= kNatStateEnded) return;
      // The sender's address wins over the one the connect announced (a
      // router may map the peer elsewhere); the cookie is unguessable.
      r->remote = from;
      r->gotRemoteData = true;
      const bool heardUs = d[18] != 0;
      const bool peerFinished = d[19] != 0;
      if (heardUs) {
        // Example: A gets a first ping and answers with the heard flag. B, which had not yet
        // confirmed, sends one flagged ping and finishes; on receiving it A finishes without
        // another, since its answer had already told B.
        if (r->state == kNatStatePinging) {
          if (!r->toldRemote) NatSendPing(r);
          r->state = kNatStateFinishedPinging;
          r->deadline = OlsTickNow() + kNatFinishWaitMs;
          return;
        }
        // Both sides are done, and an answer here would keep two finished peers pinging each other
        // without end.
        if (peerFinished) return;
      }
      NatSendPing(r);
      break;
    }
    case kNatReportAck:
      // Checking the state makes a repeated ack harmless: the result is delivered once.
      if (r->state == kNatStateReportSent) {
        r->state = kNatStateReportAcked;
        NatDeliver(r);
      }
      break;
    default:
      break;
  }
  (void)length;
}

// Drains the own socket first and looks at the deadline afterwards, so an answer that has already
// arrived wins over a timeout. Handling a packet may end the record, hence the state test in the
// loop and after it.
void NatStep(NatRecord* r) {
  uint8_t buf[512];
  while (r->ownSocket != pl::kInvalidSocket && r->state != kNatStateEnded) {
    pl::SockAddrIn from;
    pl::NetError err = pl::kNetOk;
    const int n = pl::SocketRecvFrom(r->ownSocket, buf, sizeof(buf), &from, &err);
    if (n < 0) {
      // A reset or an oversized datagram concerns one packet only, so reading goes on with the
      // next.
      if (err == pl::kNetConnReset || err == pl::kNetMsgSize) continue;
      break;
    }
    // What arrives on the negotiation's own socket is its own.
    uint32_t cookie = 0;
    if (NatCheckDatagram(buf, static_cast<size_t>(n), &cookie) && cookie == r->cookie)
      NatHandle(r, buf, static_cast<size_t>(n), from);
  }
  if (r->state == kNatStateEnded || !NatPastDeadline(r)) return;
  const pl::SockAddrIn none;
  switch (r->state) {
    case kNatStateInitSent:
    case kNatStatePinging:
      // The limit is compared before counting, so init is resent 11 times after the first send and
      // times out after 12 waits of 500 ms, about 6 seconds. Pings get 8 timed resends.
      if (r->retries > r->retriesAllowed) {
        NatFinish(r, r->state == kNatStateInitSent ? kNatInitTimeout : kNatPingTimeout, pl::kInvalidSocket, r->remote);
        return;
      }
      ++r->retries;
      if (r->state == kNatStateInitSent)
        NatSendInit(r);
      else
        NatSendPing(r);
      break;
    case kNatStateFinishedPinging:
      NatFinish(r, kNatSuccess, r->gameSocket != pl::kInvalidSocket ? r->gameSocket : r->ownSocket, r->remote);
      break;
    case kNatStateInitAcked:
      NatFinish(r, kNatPartnerNeverRegistered, pl::kInvalidSocket, none);
      break;
    case kNatStateReportSent:
      if (r->retries > kNatReportRetries) {
        // A missing report ack doesn't change the outcome; after 6 resends the caller gets the
        // result anyway.
        NatDeliver(r);
        return;
      }
      NatSendReport(r);
      ++r->retries;
      r->deadline = OlsTickNow() + kNatReportRetryMs;
      break;
    default:
      break;
  }
}

}  // namespace

void NatNegSetServers(const std::string& domain, const std::string overrides[3], const uint16_t ports[3]) {
  pl::ScopedLock hold(OlsQrNatLock());
  if (!domain.empty()) Nat().domain = domain;
  for (int i = 0; i < 3; ++i) {
    Nat().overrides[i] = overrides ? overrides[i] : std::string();
    // Clearing the address forces a new lookup under the new name. NatNegSetResolvedServers
    // therefore has to come after this call, or its addresses are lost.
    Nat().servers[i] = 0;
    Nat().ports[i] = (ports && ports[i]) ? ports[i] : kNatServerPort;
  }
}

void NatNegSetResolvedServers(const uint32_t addresses[3]) {
  pl::ScopedLock hold(OlsQrNatLock());
  for (int i = 0; i < 3; ++i) Nat().servers[i] = addresses[i];
}

std::string NatNegServerName(int index, const std::string& gameName) {
  pl::ScopedLock hold(OlsQrNatLock());
  if (index < 0 || index > 2) return std::string();
  if (!Nat().overrides[index].empty()) return Nat().overrides[index];
  // Index 0 and the game name "abc" give "abc.natneg1." followed by the domain.
  return gameName + ".natneg" + std::to_string(index + 1) + "." + Nat().domain;
}

int NatNegotiateBegin(pl::Socket gameSocket, uint32_t cookie, int clientIndex, NatProgressCallback progress,
                      NatCompletedCallback completed, void* user) {
  pl::ScopedLock hold(OlsQrNatLock());
  if (AvailabilityResultValue() != kAvailAvailable) return kNatBeginUnavailable;
  const std::string game = AvailabilityGameName();
  for (int i = 0; i < 3; ++i) {
    if (Nat().servers[i] != 0) continue;
    uint32_t a = 0;
    // NatNegServerName takes the lock that is already held here, so the lock must allow its owner
    // to enter again. Each resolved address is kept, and later negotiations skip the lookup.
    if (pl::ResolveHostIPv4(NatNegServerName(i, game).c_str(), &a, 1) != 1) return kNatBeginUnresolved;
    Nat().servers[i] = a;
  }
  std::unique_ptr<NatRecord> r(new (std::nothrow) NatRecord);
  if (!r) return kNatBeginNoMemory;
  pl::NetStartup();
  r->ownSocket = pl::SocketCreateUdp();
  pl::NetCleanup();
  if (r->ownSocket == pl::kInvalidSocket) return kNatBeginUnavailable;
  pl::SocketSetNonBlocking(r->ownSocket, true);
  // Port 0 lets the system choose the port, which is separate from the game's.
  pl::SocketBind(r->ownSocket, pl::MakeSockAddr(0, 0));
  r->gameSocket = gameSocket;
  r->cookie = cookie;
  r->clientIndex = static_cast<uint8_t>(clientIndex);
  r->progress = progress;
  r->completed = completed;
  r->user = user;
  NatSendInit(r.get());
  Nat().records.push_back(std::move(r));
  return kNatBeginOk;
}

// Ends the negotiation without calling its completion callback.
void NatNegotiateCancel(uint32_t cookie) {
  pl::ScopedLock hold(OlsQrNatLock());
  if (NatRecord* r = NatFind(cookie, false)) NatEnd(r);
}

bool NatNegotiateProcessPacket(const uint8_t* data, size_t length, const pl::SockAddrIn& from) {
  pl::ScopedLock hold(OlsQrNatLock());
  uint32_t cookie = 0;
  // A packet with the magic but a bad length is still claimed, so the game doesn't take it for its
  // own traffic.
  if (!NatCheckDatagram(data, length, &cookie)) return NatHasMagic(data, length);
  if (NatRecord* r = NatFind(cookie, true)) NatHandle(r, data, length, from);
  return true;
}

void NatNegotiateThink() {
  pl::ScopedLock hold(OlsQrNatLock());
  auto& list = Nat().records;
  // Walking backwards by index keeps the remaining positions valid after an erase and when a
  // callback appends a record, which is then first stepped on the next think.
  for (size_t i = list.size(); i-- > 0;) {
    if (list[i]->state == kNatStateEnded) {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    NatStep(list[i].get());
  }
}

void NatNegotiateFreeAll() {
  pl::ScopedLock hold(OlsQrNatLock());
  // No callback is made; own sockets are closed except one that is already the result of a
  // success.
  for (auto& r : Nat().records) NatEnd(r.get());
  Nat().records.clear();
}

int NatNegotiateCount() {
  pl::ScopedLock hold(OlsQrNatLock());
  return static_cast<int>(Nat().records.size());
}

// An ended record still answers until the next think. If both sides of a cookie live in this
// process, the one begun first answers.
int NatNegotiateState(uint32_t cookie) {
  pl::ScopedLock hold(OlsQrNatLock());
  for (auto& r : Nat().records)
    if (r->cookie == cookie) return r->state;
  return -1;
}

}  // namespace OnlineSvc
