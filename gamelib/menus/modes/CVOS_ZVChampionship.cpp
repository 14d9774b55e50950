#include "gamelib/menus/modes/CVOS_ZVChampionship.h"

#include "gamelib/database/weekend/CDB_Championship.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/master/DBTypes.h"
#include "gamelib/menus/base/MenuSaveFront.h"
#include "gamelib/menus/modes/CVOS_ZVQuickRace.h"

CVOS_ZVChampionship::CVOS_ZVChampionship(CKD_ZFlashFile* movie)
    : CKD_ZVContainer(movie, 1),
      m_oRace(kRaceTab, "BTN_race", this, "TXT_menu", "WEEKEND_MENU", 0),
      m_oTeam(kTeamTab, "Menu\\team_sel.mwf", "BTN_team", this, "TXT_menu", "WEEKEND_MENU", 1),
      m_oRider(kRiderTab, "Menu\\rider_sel.mwf", "BTN_rider", this, "TXT_menu", "WEEKEND_MENU", 2),
      m_oOptions(kOptionsTab, "Menu\\champ_option.mwf", "BTN_opset", this, "TXT_menu", "WEEKEND_MENU", 4) {
  PcButton(kConfirm).SetEnabled(true);
  PcButton(kBack).SetEnabled(true);
  ModeContainer::ResetTechnicalMeeting();
  ModeContainer::SetGameMode(DB::CHAMPIONSHIP);
  if (CDB_RaceMng* races = CDB_RaceMng::Instance()) races->UseChampionshipWeekend();
  KD_ForgetLoadedProgressionSlot(kChampionshipSlotType);
  SetCameraNode("MainMenu");
  m_oTeam.SetCameraNode("Bike");
  m_oRider.SetCameraNode("Pilot");
}

int CVOS_ZVChampionship::OnTransition(SKD_ZTransition* transition) {
  const int answer = CKD_ZVContainer::OnTransition(transition);
  if (answer != 0 && ModeContainer::IsForTab(*this, kRaceTab, transition)) {
    // A new season (its calendar, standings and first weekend; the
    // achievements hear that a championship begins), then its first event.
    // A season left in progress is cleared first: Start alone carries on
    // from the event it stood at.
    CDB_RaceMng* races = CDB_RaceMng::Instance();
    if (CDB_Championship* championship = races ? races->m_poChampionship : nullptr) {
      championship->Reset();
      championship->Start();
    }
    ModeContainer::PrepareCurrentRace();
  }
  return answer;
}
