// OLOverprint: the online overlay page over the race and the pit box. It
// carries the session's countdown timer and four queues in which players
// who join or leave scroll by (in race, in race for teams, lobby, lobby
// for teams). While enabled it listens to the race: a pit countdown of the
// race (222) starts a tagged countdown, the race's end (200) forces the
// end-of-race page, and leaving the pit box (218) stops the championship's
// pit countdown; when that one runs out the race hears 221.
#pragma once

#include <cstdint>

#include "gamelib/menus/toolkit/ZTK_Timer.h"
#include "gamelib/online/screens/CKD_ZVOLBaseView.h"
#include "gamelib/online/screens/OLMessageOverprint.h"

namespace ONLINE {
class PlayerData;
}

class OLOverprint : public CKD_ZVOLBaseView {
 public:
  enum eQueue { kRace = 0, kRaceTeam, kLobby, kLobbyTeam, kQueues };
  // The championship's session kind whose pit countdown the page runs.
  static constexpr int32_t kPitCountdownSession = 10;
  static constexpr int kPitCountdownSeconds = 60;

  explicit OLOverprint(CKD_ZFlashFile* movie, ONLINE::OnlineManagerBase* manager = nullptr);
  ~OLOverprint() override;

  bool InitWindow(int initParameter) override;
  void Update(float dt) override;
  bool RegisterObj(CKD_ZPlacedObj* object) override;
  void OnEvent(IObject* sender, int32_t code, int32_t data) override;

  // race: the running race's notifier (heard while enabled); sessionKind:
  // the championship session under way.
  void Enable(IObject* race, int32_t sessionKind);
  void Disable();
  bool IsEnabled() const { return m_bEnabled; }
  // event: the announcement's text; player: whose it is (name, team).
  void PostPlayerMessage(const CKD_ZTextEntry& event, const char16_t* name, int32_t team);
  void ClearMessages();

  OLMessageOverprint& Queue(eQueue which) { return m_aoQueues[which]; }
  ZTK_Timer& Timer() { return m_oTimer; }
  // The tag of the countdown running, -1 for none.
  int GetCountdownTag() const { return m_oTimer.IsRunning() ? m_iCountdownTag : -1; }

 private:
  bool IsTeamChampionship() const;

  OLMessageOverprint m_aoQueues[kQueues] = {OLMessageOverprint("MOV_dis"), OLMessageOverprint("MOV_dis_team"),
                                            OLMessageOverprint("MOV_dis_lobby"),
                                            OLMessageOverprint("MOV_dis_team_lobby")};
  ZTK_Timer m_oTimer{"MOV_ol_Timer"};
  IObject* m_poRace = nullptr;
  int m_iCountdownTag = -1;
  bool m_bEnabled = false;
};
