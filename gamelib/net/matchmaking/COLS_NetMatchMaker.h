// NET::COLS_NetMatchMaker: the matchmaker the game uses, bound to the
// online service. It adds the login binding (the local player takes the
// profile's nick and the service's ids), the game socket on the game port,
// the advertised session with its server keys, the service's server-list
// search, NAT negotiation before a join, and the routing of the service's
// own datagrams that arrive on the game socket.
#pragma once

#include <cstdint>

#include "gamelib/QrbExport.h"
#include "gamelib/net/matchmaking/COLS_Session.h"
#include "gamelib/net/matchmaking/ICompetitionService.h"
#include "gamelib/net/matchmaking/OLS_WriteStatsHelper.h"
#include "gamelib/net/matchmaking/IOnlineServiceLink.h"
#include "gamelib/net/matchmaking/NetMatchMakerBase.h"

namespace NET {

class QRB_API COLS_NetMatchMaker : public NetMatchMakerBase {
 public:
  static constexpr uint16_t DEFAULT_GAME_PORT = 33766;

  // link: the online-service system (kept, not owned); transport as for
  // the base.
  // voice: the voice manager (kept, not owned; null: a session without
  // voice).
  // competition: rated races (kept, not owned; null: no arbitration).
  explicit COLS_NetMatchMaker(IOnlineServiceLink& link, UGNetworkManager* transport = nullptr,
                              INetVoiceDevice* voice = nullptr, ICompetitionService* competition = nullptr);
  ~COLS_NetMatchMaker() override;

  int Login(const CKD_Profile* profile) override;
  void Logout() override;

  COLS_Session& GetServiceSession() { return *m_serviceSession; }
  void MuteRemotePlayer(bool mute, uint64_t machineId);
  bool WriteStats(const CLeaderboardWriteFmt* requests, uint32_t count, uint32_t players,
                  uint32_t gameStatus) override;
  void SetReportNames(const ReportNames& names) { m_reportNames = names; }
  // The players whose arbitration data the last rated race collected.
  const std::vector<ReportPlayer>& GetReportPlayers() const { return m_reportPlayers; }
  // Seconds the host waits for acknowledgements (20 unless a test sets it).
  void SetAcknowledgementWait(float seconds) { m_ackWait = seconds; }
  // Routes a datagram that is not the transport's; true when taken.
  bool OnUnrecognisedDatagram(const UGNetAddress& from, const uint8_t* data, uint32_t length);

 protected:
  uint16_t GetGamePort() const override { return m_link.GetGamePort(); }
  void ResetInternal() override;
  void BindProfiles() override;
  bool IsAccountlessProfile() const override { return m_link.IsMachineProfileId(m_link.GetProfileId()); }
  void OnStartGameDone() override { m_link.RequestUsageReport(); }
  void InstallRawDatagramHandler(NetCallbacks& cb) override;
  std::unique_ptr<NetSessionSearch> CreateSessionSearch() override;
  bool IsArbitrationNeeded() const override { return m_competition && m_link.IsFullLogin(); }
  void StartArbitration() override;
  void UpdateFSM(float dt) override;
  void HandleMatchMakingMessage(COLS_NetClient& sender, uint64_t from, BitStream& s, uint32_t length) override;
  void InnerInitTasks() override;
  void InnerUninitTasks() override;

 private:
  class ArbitrationTask;
  static bool IsAcknowledged(const COLS_NetPlayer& p);

  IOnlineServiceLink& m_link;
  ICompetitionService* m_competition;
  COLS_Session* m_serviceSession;  // owned by the base
  std::unique_ptr<ArbitrationTask> m_arbitration;
  std::vector<ReportPlayer> m_reportPlayers;
  ReportNames m_reportNames;
  float m_ackWait = 20.0f;
  NetProfileIdentity m_identity;
};

}  // namespace NET
