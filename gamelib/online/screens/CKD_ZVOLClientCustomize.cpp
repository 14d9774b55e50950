/*
 * Adapts the shared customise page for a player who joined a match: two spare rows are disabled,
 * and the page leaves for the race when set-up is reported, at once if idle or else at a later
 * CheckRaceStart.
 */
#include "gamelib/online/screens/CKD_ZVOLClientCustomize.h"

#include "gamelib/net/matchmaking/NetMatchMakingTypes.h"
#include "gamelib/online/OnlineManagerBase.h"
#include "gamelib/online/OnlineSessionBase.h"

CKD_ZVOLClientCustomize::CKD_ZVOLClientCustomize(CKD_ZFlashFile* movie, ONLINE::OnlineManagerBase* manager)
    : CKD_ZVOLCustomizeBase(movie, manager, "MOV_sf_btn5") {
  const char* const spares[2] = {"BTN_opt03", "BTN_opt04"};
  for (int i = 0; i < 2; ++i) {
    m_aoSpare[i].SetName(spares[i]);
    m_aoSpare[i].ResetStates();
    m_aoSpare[i].SetEnabled(false);
    AddPlugin(&m_aoSpare[i]);
  }
}

void CKD_ZVOLClientCustomize::CheckRaceStart() {
  ONLINE::OnlineManagerBase* manager = Manager();
  ONLINE::OnlineSessionBase* session = GetSession();
  if (!manager) return;
  // Either sign is enough, and without a session only the wait state counts.
  if (manager->GetWaitState() == ONLINE::WAIT_RACE_SETUP ||
      (session && session->GetMatchmakerState() == NET::MM_STATE_INGAME))
    GoToRace();
}

void CKD_ZVOLClientCustomize::OnRaceSetUp() {
  // A busy page waits for its next check.
  if (IsIdle()) GoToRace();
}
