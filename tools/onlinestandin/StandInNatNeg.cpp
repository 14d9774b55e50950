/*
 * A single worker thread answers NAT-negotiation datagrams on three UDP sockets and steers both
 * sides of a cookie's session towards a connect. Start binds the sockets and launches Serve, which
 * drains them into Handle. Handle records addresses and flags in the session map and sends
 * acknowledgements; the scan after each drain then decides who is due a connect and calls
 * SendConnect. Only the worker touches the sessions, so the lock mainly serves Reports, which
 * copies the report list from the caller's thread.
 */
#include "StandInNatNeg.h"

#include <cstring>

#include "gamelib/onlineservices/natneg/NatNegotiation.h"
#include "pl/time.h"

namespace standin {

StandInNatNeg::~StandInNatNeg() { Stop(); }

bool StandInNatNeg::Start(uint32_t bindIp) {
  pl::NetStartup();
  for (int i = 0; i < 3; ++i) {
    m_sockets[i] = pl::SocketCreateUdp();
    pl::SockAddrIn a;
    // Port 0 lets the system pick a free port, so the bound address is read back to learn what
    // Port must return.
    if (m_sockets[i] == pl::kInvalidSocket || !pl::SocketBind(m_sockets[i], pl::MakeSockAddr(bindIp, 0)) ||
        !pl::SocketGetLocalAddr(m_sockets[i], &a)) {
      Stop();
      return false;
    }
    pl::SocketSetNonBlocking(m_sockets[i], true);
    m_ports[i] = pl::NetToHost16(a.port);
  }
  m_stop = false;
  m_thread = std::thread([this] { Serve(); });
  return true;
}

void StandInNatNeg::Stop() {
  m_stop = true;
  // The join comes before the closing because Serve polls and reads the sockets without checking
  // whether they are still open.
  if (m_thread.joinable()) m_thread.join();
  bool any = false;
  for (pl::Socket& s : m_sockets) {
    if (s != pl::kInvalidSocket) {
      pl::SocketClose(s);
      any = true;
    }
    s = pl::kInvalidSocket;
  }
  if (any) pl::NetCleanup();
}

std::vector<StandInNatReport> StandInNatNeg::Reports() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_reports;
}

void StandInNatNeg::SendConnect(uint32_t cookie, Session& s, int index, uint8_t finished) {
  Side& me = s.sides[index];
  const Side& peer = s.sides[1 - index];
  uint8_t b[21] = {};
  std::memcpy(b, OnlineSvc::kNatMagic, 6);
  b[6] = OnlineSvc::kNatVersion;
  b[7] = OnlineSvc::kNatConnect;
  for (int i = 0; i < 4; ++i) b[8 + i] = static_cast<uint8_t>(cookie >> (24 - 8 * i));
  const pl::SockAddrIn pa = peer.usesGameSocket ? peer.gameAddr : peer.ownAddr;
  // With a finished code the address and port stay zero, since the partner may never have
  // registered.
  if (finished == 0) {
    std::memcpy(b + 12, &pa.addr, 4);  // network order, as the datagram carries it
    std::memcpy(b + 16, &pa.port, 2);
  }
  b[18] = 0;
  b[19] = finished;
  pl::NetError err;
  pl::SocketSendTo(m_sockets[0], b, 20, me.ownAddr, &err);
  // Time and count feed the resend rule in Serve: at least a second between connects, ten at most
  // per side.
  me.lastConnect = pl::TickCount();
  ++me.connects;
  ++m_connects;
}

void StandInNatNeg::Handle(int server, const uint8_t* d, size_t n, const pl::SockAddrIn& from) {
  // The 21-byte minimum covers the fixed offsets read below, up to d[14]; only the report asks for
  // more.
  if (!OnlineSvc::NatHasMagic(d, n) || n < 21) return;
  const uint32_t cookie = (uint32_t(d[8]) << 24) | (uint32_t(d[9]) << 16) | (uint32_t(d[10]) << 8) | d[11];
  const uint8_t type = d[7];
  pl::NetError err;
  if (type == OnlineSvc::kNatInit) {
    const uint8_t portType = d[12];
    const int index = d[13] ? 1 : 0;
    Session& s = m_sessions[cookie];
    Side& side = s.sides[index];
    // Set on the first init only, so repeated inits don't prolong the wait for the partner.
    if (!side.registered) side.firstSeen = pl::TickCount();
    side.registered = true;
    side.usesGameSocket = d[14] != 0;
    if (portType == 0) {
      side.gameAddr = from;
      side.gameSeen = true;
    }
    if (portType == 1) side.ownAddr = from;
    uint8_t ack[21] = {};
    std::memcpy(ack, d, 12);
    ack[7] = OnlineSvc::kNatInitAck;
    ack[12] = portType;
    ack[13] = d[13];
    pl::SocketSendTo(m_sockets[server], ack, sizeof(ack), from, &err);
  } else if (type == OnlineSvc::kNatConnectAck) {
    // A lookup with find, unlike the init's operator[], keeps a late acknowledgement from creating
    // an empty session.
    auto it = m_sessions.find(cookie);
    if (it != m_sessions.end()) it->second.sides[d[13] ? 1 : 0].acked = true;
  } else if (type == OnlineSvc::kNatReport && n >= 73) {
    m_reports.push_back(StandInNatReport{cookie, d[13], d[14] == 1});
    uint8_t ack[21] = {};
    std::memcpy(ack, d, 12);
    ack[7] = OnlineSvc::kNatReportAck;
    ack[13] = d[13];
    pl::SocketSendTo(m_sockets[server], ack, sizeof(ack), from, &err);
  }
}

void StandInNatNeg::Serve() {
  uint8_t buf[512];
  while (!m_stop) {
    // Only the first socket waits, up to 20 ms, and before the lock is taken; the others are just
    // checked.
    for (int i = 0; i < 3; ++i) pl::SocketPoll(m_sockets[i], pl::kReadyRead, i == 0 ? 20 : 0);
    std::lock_guard<std::mutex> g(m_lock);
    for (int i = 0; i < 3; ++i)
      for (;;) {
        pl::SockAddrIn from;
        pl::NetError err;
        const int n = pl::SocketRecvFrom(m_sockets[i], buf, sizeof(buf), &from, &err);
        if (n < 0) {
          // These errors concern one datagram (on Windows a reset reports an earlier send that
          // found no listener), so draining goes on.
          if (err == pl::kNetConnReset || err == pl::kNetMsgSize) continue;
          break;
        }
        Handle(i, buf, static_cast<size_t>(n), from);
      }
    const uint32_t now = pl::TickCount();
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
      Session& s = it->second;
      bool done = true;
      for (int i = 0; i < 2; ++i) {
        Side& me = s.sides[i];
        const Side& peer = s.sides[1 - i];
        if (!me.registered || me.acked || me.connects >= 10) continue;
        done = false;
        // A side using its game socket needs both addresses known: one to be reached at, one to be
        // named to its partner.
        const bool meReady = me.ownAddr.port != 0 && (!me.usesGameSocket || me.gameSeen);
        const bool peerReady = peer.registered && peer.ownAddr.port != 0 && (!peer.usesGameSocket || peer.gameSeen);
        if (me.connects > 0 && now - me.lastConnect < 1000) continue;
        if (meReady && peerReady) {
          SendConnect(it->first, s, i, 0);
        } else if (meReady && now - me.firstSeen > m_partnerWaitMs) {
          SendConnect(it->first, s, i, 1);
          me.acked = true;  // a finished connect is not acknowledged
        }
      }
      it = done && now - s.sides[0].firstSeen > 120000 ? m_sessions.erase(it) : std::next(it);
    }
  }
}

}  // namespace standin
