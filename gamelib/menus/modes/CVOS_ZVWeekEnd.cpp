/*
 * Runs the set-up screen of a race weekend as a container of five tabs. The constructor switches
 * the database to the weekend mode and drops the loaded weekend slot; the tabs then edit the
 * selection. When the base class accepts a transition of the race tab, OnTransition clears the
 * weather and prepares the race.
 */
#include "gamelib/menus/modes/CVOS_ZVWeekEnd.h"

#include "gamelib/database/racekinds/CDB_GenericRace.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/master/DBTypes.h"
#include "gamelib/menus/base/MenuSaveFront.h"
#include "gamelib/menus/modes/CVOS_ZVQuickRace.h"

CVOS_ZVWeekEnd::CVOS_ZVWeekEnd(CKD_ZFlashFile* movie)
    : CKD_ZVContainer(movie, 1),
      m_oRace(kRaceTab, "BTN_race", this, "TXT_menu", "WEEKEND_MENU", 0),
      m_oTeam(kTeamTab, "Menu\\team_sel.mwf", "BTN_team", this, "TXT_menu", "WEEKEND_MENU", 1),
      m_oRider(kRiderTab, "Menu\\rider_sel.mwf", "BTN_rider", this, "TXT_menu", "WEEKEND_MENU", 2),
      m_oTrack(kTrackTab, "Menu\\track_sel.mwf", "BTN_track", this, "TXT_menu", "WEEKEND_MENU", 3),
      m_oOptions(kOptionsTab, "Menu\\we_option.mwf", "BTN_oprace", this, "TXT_menu", "WEEKEND_MENU", 4) {
  PcButton(kConfirm).SetEnabled(true);
  PcButton(kBack).SetEnabled(true);
  ModeContainer::SetGameMode(DB::WEEKEND);
  KD_ForgetLoadedProgressionSlot(kWeekendSlotType);
  SetCameraNode("MainMenu");
  m_oTeam.SetCameraNode("Bike");
  m_oRider.SetCameraNode("Pilot");
  m_oTrack.SetCameraNode("Track");
  ModeContainer::ResetTechnicalMeeting();
}

int CVOS_ZVWeekEnd::OnTransition(SKD_ZTransition* transition) {
  const int answer = CKD_ZVContainer::OnTransition(transition);
  if (answer != 0 && ModeContainer::IsForTab(*this, kRaceTab, transition)) {
    // Not chosen (rather than random): preparing rolls it again, so a
    // weekend started anew never keeps the last one's weather.
    CDB_RaceMng* races = CDB_RaceMng::Instance();
    // The reset has to come before PrepareCurrentRace, which does the roll. Without a race manager
    // or a current race it is skipped, and the preparation is still called.
    if (CDB_GenericRace* race = races ? races->GetCurrentRace() : nullptr) race->SetWeather(-1);
    ModeContainer::PrepareCurrentRace();
  }
  return answer;
}
