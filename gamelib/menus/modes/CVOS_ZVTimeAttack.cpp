/*
 * Runs the set-up screen of the time attack as a container of five tabs. The constructor puts the
 * database into the mode before a tab is used, and Update polls the save device while the screen
 * is at rest. News of the saves reaches the tabs by two routes: a changed device queues "REFRESH"
 * on the movie's transition manager, while an arriving "SAVE_FOCUSED" makes OnTransition hand the
 * tabs a "REFRESH" directly.
 */
#include "gamelib/menus/modes/CVOS_ZVTimeAttack.h"

#include <cstring>

#include "gamelib/database/master/DBTypes.h"
#include "gamelib/files/saves/SavingSupport.h"
#include "gamelib/menus/base/MenuSaveFront.h"
#include "gamelib/menus/modes/CVOS_ZVQuickRace.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZTransition.h"
#include "libs/plyxplayer/ZTransitionMng.h"

CVOS_ZVTimeAttack::CVOS_ZVTimeAttack(CKD_ZFlashFile* movie)
    : CKD_ZVContainer(movie, 1),
      m_oRace(kRaceTab, "BTN_race", this, "TXT_menu", "TIME_ATTACK_MENU", 4),
      m_oTeam(kTeamTab, "Menu\\team_sel.mwf", "BTN_team", this, "TXT_menu", "TIME_ATTACK_MENU", 1),
      m_oRider(kRiderTab, "Menu\\rider_sel.mwf", "BTN_rider", this, "TXT_menu", "TIME_ATTACK_MENU", 2),
      m_oTrack(kTrackTab, "Menu\\track_sel.mwf", "BTN_track", this, "TXT_menu", "TIME_ATTACK_MENU", 0),
      m_oOptions(kOptionsTab, "Menu\\tattack_option.mwf", "BTN_opset", this, "TXT_menu", "TIME_ATTACK_MENU", 3) {
  PcButton(kConfirm).SetEnabled(true);
  PcButton(kBack).SetEnabled(true);
  ModeContainer::ResetTechnicalMeeting();
  ModeContainer::SetGameMode(DB::TIMEATTACK);
  SetCameraNode("MainMenu");
  m_oTeam.SetCameraNode("Bike");
  m_oRider.SetCameraNode("Pilot");
  m_oTrack.SetCameraNode("Track");
}

void CVOS_ZVTimeAttack::QueueRefresh() {
  if (m_poMovie && m_poMovie->GetTransitionMng()) m_poMovie->GetTransitionMng()->AddTransition("REFRESH", 60, nullptr);
}

void CVOS_ZVTimeAttack::Update(float dt) {
  CKD_ZVContainer::Update(dt);
  CVOS_SavingSupport* saves = KD_GetMenuSaveFront();
  // A camera walk in progress holds it.
  const int camera = GetCameraState();
  // The device is asked last, after the camera, the input, the navigation and the transition queue
  // have all been found at rest. A "REFRESH" still waiting in the queue therefore holds off the
  // next check.
  if (!saves || camera == kWalkingIn || camera == kWalkingBack || !m_poMovie || !m_poMovie->IsInputEnabled()) return;
  if (m_poNavigation && (m_poNavigation->IsLocked() || m_poNavigation->IsTransitionPending())) return;
  if (m_poMovie->GetTransitionMng() && m_poMovie->GetTransitionMng()->GetPendingCount() > 0) return;
  if (saves->CheckDeviceChanged()) QueueRefresh();
}

int CVOS_ZVTimeAttack::OnTransition(SKD_ZTransition* transition) {
  const int answer = CKD_ZVContainer::OnTransition(transition);
  // The base class decides first: a zero answer prepares nothing, even when the transition belongs
  // to the race tab.
  if (answer != 0 && ModeContainer::IsForTab(*this, kRaceTab, transition)) ModeContainer::PrepareCurrentRace();
  // Whatever the base answered, the tabs hear that the saves may differ.
  if (transition && std::strcmp(transition->name, "SAVE_FOCUSED") == 0) {
    SKD_ZTransition refresh;
    refresh.Set("REFRESH", 60, nullptr);
    // The race tab is left out, as it is built without a page movie. The refresh lives on the
    // stack and lasts only for this loop.
    for (CKD_ZTabHandler* tab : {&m_oTrack, &m_oTeam, &m_oRider, &m_oOptions}) tab->ForwardTransition(&refresh);
  }
  return answer;
}
