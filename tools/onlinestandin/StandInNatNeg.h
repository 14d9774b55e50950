// The stand-in's three NAT-negotiation servers (UDP, one socket each): they
// acknowledge every init per port type, and once both sides of a cookie
// have registered they send each side a connect naming the other (the peer
// address is where the other's game-socket init came from, or its own
// socket's without one). A side whose partner never registers gets a
// connect with finished code 1; reports are acknowledged and kept.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "pl/net.h"

namespace standin {

struct StandInNatReport {
  uint32_t cookie = 0;
  int clientIndex = 0;
  bool success = false;
};

class StandInNatNeg {
 public:
  ~StandInNatNeg();
  bool Start(uint32_t bindIp);
  void Stop();
  uint16_t Port(int server) const { return m_ports[server]; }
  std::vector<StandInNatReport> Reports() const;
  int ConnectsSent() const { return m_connects; }
  // How long one side waits for its partner before finished code 1.
  void SetPartnerWaitMs(uint32_t ms) { m_partnerWaitMs = ms; }

 private:
  struct Side {
    bool registered = false;
    bool usesGameSocket = false;
    pl::SockAddrIn gameAddr, ownAddr;
    bool gameSeen = false;
    bool acked = false;
    uint32_t firstSeen = 0;
    uint32_t lastConnect = 0;
    int connects = 0;
  };
  struct Session {
    Side sides[2];
  };
  void Serve();
  void Handle(int server, const uint8_t* d, size_t n, const pl::SockAddrIn& from);
  void SendConnect(uint32_t cookie, Session& s, int index, uint8_t finished);

  std::array<pl::Socket, 3> m_sockets{{pl::kInvalidSocket, pl::kInvalidSocket, pl::kInvalidSocket}};
  std::array<uint16_t, 3> m_ports{};
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
  mutable std::mutex m_lock;
  std::map<uint32_t, Session> m_sessions;
  std::vector<StandInNatReport> m_reports;
  std::atomic<int> m_connects{0};
  std::atomic<uint32_t> m_partnerWaitMs{20000};
};

}  // namespace standin
