// NET::COLS_Session: the session as the online service advertises it. The
// host writes its server keys (size, players, game mode, version, host id,
// creation time and the online layer's own keys) and asks the service to
// host on the game socket; a joiner reads the host's advertised settings.
// It turns the service's connection errors into the session's failure
// reason and steps running NAT negotiations.
#pragma once

#include <cstdint>

#include "gamelib/QrbExport.h"
#include "gamelib/net/matchmaking/COLS_NatNegotiator.h"
#include "gamelib/net/matchmaking/NetSession.h"
#include "gamelib/net/transport/UGNetAddress.h"

namespace NET {

class IOnlineServiceLink;

class QRB_API COLS_Session : public NetSession {
 public:
  enum EHosting : int32_t { HOSTING_NONE = 0, HOSTING_START = 1, HOSTING_ON = 2, HOSTING_STOP = 3 };

  explicit COLS_Session(IOnlineServiceLink& link);

  uint32_t GetFailureReason() const override { return m_failureReason; }
  uint32_t GetMaxPlayers() const override { return m_maxPlayers; }
  int32_t GetNumPlayers() const override { return m_playerCount; }
  eSessionMatchType GetMatchType() const override { return m_matchType; }
  bool IsJoinInProgressAllowed() const override { return m_joinInProgress; }
  bool IsStatsEnabled() const override;
  void Reset() override;
  void Host(const CNetSessionCreateFormatBase& format) override;
  void Join(const INetHost& host) override;
  void Leave() override;
  void StartGame() override;
  void EndGame() override;
  void AddClientPlayers(const COLS_NetClient& client) override;
  void RemoveClientPlayers(const COLS_NetClient& client) override;
  void SetProperty(const CNetProperty& property) override;
  int Update() override;
  bool IsBusy() const override { return m_hosting == HOSTING_START || m_hosting == HOSTING_STOP; }
  bool IsHosting() const override { return m_hosting == HOSTING_ON; }

  // Records the transport's socket and bound address; false when nothing
  // is bound.
  bool InitConnectionData(int socket, const UGNetAddress& local) override;
  void ArmNegotiator(int socket, const INetHost* host) override;
  bool StepNegotiator() override { return m_nat.Step(); }
  uint32_t GetNegotiatorError() const override { return m_nat.GetError(); }
  UGNetAddress GetNegotiatedAddress() const override { return m_nat.GetPeerAddress(); }
  COLS_NatNegotiator& GetNatNegotiator() { return m_nat; }
  int GetSocket() const { return m_socket; }
  bool UsesStatistics() const { return m_useStats; }

 private:
  void ApplyCreateFormat(const CNetSessionCreateFormatBase& format);
  void WriteAttribute(const char* key, const NetAttribute& value);

  IOnlineServiceLink& m_link;
  int m_socket = -1;
  UGNetAddress m_local;
  EHosting m_hosting = HOSTING_NONE;
  eSessionMatchType m_matchType = MATCH_UNSET;
  bool m_joinInProgress = false;
  bool m_useStats = false;
  uint32_t m_maxPlayers = 0;
  int32_t m_playerCount = 0;
  uint32_t m_failureReason = 0;
  COLS_NatNegotiator m_nat;
};

}  // namespace NET
