// CNetLoopbackSession: a stand-in online session for peers on one machine,
// on the project's own transport (NET::UGNetworkManager over UDP on the
// loopback). The first peer is the host: it opens a port; the others
// connect to it with their player id. Broadcasts on the session channel
// reach every other peer (the host passes a client's on to the others);
// sends to one player go straight to it (a client reaches other clients
// through the host). Messages are delivered to the listeners on Update,
// on the caller's thread, with their kind, data, size and sender id.
//
// The network time is the machine's monotonic millisecond clock, shared by
// every process on the machine, so no synchronisation is needed; RTTs come
// from the transport's statistics. The online play layer replaces it with
// the matchmaker's session.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gamelib/race/INetRaceSession.h"

namespace NET {
class UGNetworkManager;
}

class CNetLoopbackSession : public INetRaceSession {
 public:
  CNetLoopbackSession();
  ~CNetLoopbackSession() override;
  CNetLoopbackSession(const CNetLoopbackSession&) = delete;
  CNetLoopbackSession& operator=(const CNetLoopbackSession&) = delete;

  // The host on port (0: any; Port tells which), expecting players (its own
  // id among them; others may join until the race starts).
  bool StartHost(uint64_t localId, uint16_t port);
  // A client of the host on 127.0.0.1:port.
  bool StartClient(uint64_t localId, uint64_t hostId, uint16_t port);
  uint16_t Port() const;
  // Pumps the transport and delivers what arrived.
  void Update();
  // Whether a player is connected (this peer's own player always is).
  bool IsConnected(uint64_t playerId) const { return HasClient(playerId); }
  // Marks the session racing (the matchmaker's state 10).
  void SetRacing(bool racing) { m_bRacing = racing; }
  bool IsGameEnded() const { return m_bGameEnded; }
  bool WasClosed() const { return m_bClosed; }
  uint32_t GetStatisticsSubmissions() const { return m_uStats; }

  // INetRaceSession
  uint32_t GetNetTime() const override;
  void RestartTimeSync() override {}
  void ForceCloseConnection() override;
  bool IsHost() const override { return m_bHost; }
  bool IsRacing() const override { return m_bRacing; }
  uint64_t GetHostPlayerId() const override { return m_uHostId; }
  bool HasClient(uint64_t playerId) const override;
  bool IsSpectator(uint64_t) const override { return false; }
  uint32_t GetRtt(uint64_t playerId) const override;
  int32_t GetFrameDataBandwidth(float frameTime) const override;
  void SendSessionMessage(const NET::BitStream& stream, uint32_t channel) override;
  void SendToPlayer(uint64_t playerId, const NET::BitStream& stream, uint32_t channel) override;
  void AddMessageListener(INetRaceMessageListener* listener) override;
  void RemoveMessageListener(INetRaceMessageListener* listener) override;
  void AddSessionListener(INetRaceSessionListener* listener) override;
  void RemoveSessionListener(INetRaceSessionListener* listener) override;
  void EndGame() override { m_bGameEnded = true; }
  void SubmitStatistics(int32_t, bool, const SNetRaceStatsLine*, int32_t) override { ++m_uStats; }

 private:
  struct SInbox {
    uint64_t m_uFrom;
    uint32_t m_uChannel;
    std::vector<uint8_t> m_oBytes;
  };
  bool Init(uint64_t localId, uint16_t port, uint32_t maxConnections);
  void Deliver(const SInbox& message);

  std::unique_ptr<NET::UGNetworkManager> m_pManager;
  uint64_t m_uLocalId = 0;
  uint64_t m_uHostId = 0;
  bool m_bHost = false;
  bool m_bRacing = false;
  bool m_bGameEnded = false;
  bool m_bClosed = false;
  bool m_bOwnsPool = false;
  uint32_t m_uStats = 0;
  std::vector<uint64_t> m_oPeers;  // connected players other than this one
  std::vector<uint64_t> m_oLeft;   // players who left, not yet announced
  std::vector<SInbox> m_oInbox;
  std::vector<INetRaceMessageListener*> m_oMessageListeners;
  std::vector<INetRaceSessionListener*> m_oSessionListeners;
};
