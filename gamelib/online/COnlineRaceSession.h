// ONLINE::COnlineRaceSession: the online race's session (INetRaceSession)
// over the matchmaker and the current online session: the matchmaker's
// clock, members, round trips and data budget, the session's sends on
// channels 16 and 18, its message listeners, the end of the game. Players
// leaving (7) and the reset after a race (19) reach the race's listeners.
// Installed with SetNetRaceSession while an online race runs, and dropped
// before the session: once the session closed, it only answers empty.
#pragma once

#include <vector>

#include "gamelib/online/OnlineSessionBase.h"
#include "gamelib/race/INetRaceSession.h"
#include "libs/genericlib/IObject.h"

namespace NET {
class INetMatchMaker;
class COLS_NetPlayer;
}  // namespace NET

namespace ONLINE {

class COnlineRaceSession : public INetRaceSession, public MessageListener, public IObject {
 public:
  // The reason the host gives a racer it sends out for never saying it
  // was ready.
  static constexpr uint32_t kDropNotReady = 1;

  explicit COnlineRaceSession(OnlineSessionBase& session);
  ~COnlineRaceSession() override;
  COnlineRaceSession(const COnlineRaceSession&) = delete;
  COnlineRaceSession& operator=(const COnlineRaceSession&) = delete;

  uint32_t GetNetTime() const override;
  void RestartTimeSync() override;
  void ForceCloseConnection() override;
  void OnAllRacersReady() override;
  uint32_t GetReadyWaitMs() const override;
  void DropPlayer(uint64_t playerId) override;
  bool IsHost() const override;
  bool IsRacing() const override;
  uint64_t GetHostPlayerId() const override;
  bool HasClient(uint64_t playerId) const override;
  bool IsSpectator(uint64_t playerId) const override;
  uint32_t GetRtt(uint64_t playerId) const override;
  int32_t GetFrameDataBandwidth(float frameTime) const override;
  void SendSessionMessage(const NET::BitStream& stream, uint32_t channel) override;
  void SendToPlayer(uint64_t playerId, const NET::BitStream& stream, uint32_t channel) override;
  void AddMessageListener(INetRaceMessageListener* listener) override;
  void RemoveMessageListener(INetRaceMessageListener* listener) override;
  void AddSessionListener(INetRaceSessionListener* listener) override;
  void RemoveSessionListener(INetRaceSessionListener* listener) override;
  void EndGame() override;
  void SubmitStatistics(int32_t kind, bool isHost, const SNetRaceStatsLine* lines, int32_t count) override;
  uint32_t GetStatisticsSubmissions() const { return m_uStats; }

  // The session's messages and notifications.
  void OnSessionMessage(uint8_t code, const uint8_t* payload, int length, uint64_t sender) override;
  void OnEvent(IObject* source, int32_t event, int32_t value) override;

 private:
  NET::COLS_NetPlayer* FindPlayer(uint64_t playerId) const;
  NET::INetMatchMaker* MM() const;

  OnlineSessionBase* m_pSession;  // null once the session closed
  std::vector<INetRaceMessageListener*> m_oMessageListeners;
  std::vector<INetRaceSessionListener*> m_oSessionListeners;
  uint32_t m_uStats = 0;
};

}  // namespace ONLINE
