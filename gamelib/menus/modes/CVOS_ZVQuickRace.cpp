/*
 * Runs the quick race set-up menu and holds the ModeContainer helpers that the championship menus
 * use too. Construction puts the database into the instant race mode; an accepted press of the
 * race tab then prepares the race manager's current race. The helpers do nothing when the database
 * object they need does not exist.
 */
#include "gamelib/menus/modes/CVOS_ZVQuickRace.h"

#include "gamelib/database/racekinds/CDB_GenericRace.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/weekend/CDB_TechnicalMeetingTree.h"
#include "libs/plyxplayer/ZTransition.h"

namespace ModeContainer {

void SetGameMode(int32_t mode) {
  if (CDB_QRBDatabase* db = CDB_QRBDatabase::Instance()) db->SetGameMode(mode);
}

void PrepareCurrentRace() {
  CDB_RaceMng* races = CDB_RaceMng::Instance();
  if (CDB_GenericRace* race = races ? races->GetCurrentRace() : nullptr) race->Prepare();
}

// Compares the transition with the placed object of the button's current look, so a button whose
// look has none matches nothing.
bool IsForTab(CKD_ZVContainer& container, int tab, SKD_ZTransition* transition) {
  CKD_ZPlacedObj* look = container.TabButton(tab).Current().GetPlacedObj();
  return transition && look && transition->IsForObject(look);
}

void ResetTechnicalMeeting() {
  // Existing() may give null; there are then no bike settings or progress to reset.
  if (CDB_TechnicalMeetingTree* meeting = CDB_TechnicalMeetingTree::Existing()) {
    meeting->ResetBikeSettings();
    meeting->ClearProgress(true);
  }
}

}  // namespace ModeContainer

CVOS_ZVQuickRace::CVOS_ZVQuickRace(CKD_ZFlashFile* movie)
    : CKD_ZVContainer(movie, 1),
      m_oRace(kRaceTab, "BTN_race", this, "TXT_btn_op", "QUICKRACE_GOTO_RACE", 0),
      m_oTeam(kTeamTab, "Menu\\team_sel.mwf", "BTN_team", this, "TXT_btn_op", "QUICKRACE_TEAM_SEL", 0),
      m_oRider(kRiderTab, "Menu\\rider_sel.mwf", "BTN_rider", this, "TXT_btn_op", "QUICKRACE_RIDER_SEL", 0),
      m_oTrack(kTrackTab, "Menu\\track_sel.mwf", "BTN_track", this, "TXT_btn_op", "QUICKRACE_TRACK_SEL", 0),
      m_oOptions(kOptionsTab, "Menu\\qrace_option.mwf", "BTN_opset", this, "TXT_btn_op", "QUICKRACE_OPTIONS", 0) {
  PcButton(kConfirm).SetEnabled(true);
  PcButton(kBack).SetEnabled(true);
  ModeContainer::SetGameMode(DB::INSTANTRACE);
  SetCameraNode("MainMenu");
  m_oTeam.SetCameraNode("Bike");
  m_oRider.SetCameraNode("Pilot");
  m_oTrack.SetCameraNode("Track");
}

int CVOS_ZVQuickRace::OnTransition(SKD_ZTransition* transition) {
  const int answer = CKD_ZVContainer::OnTransition(transition);
  // An answer of 0 from the container stops the press here, so no race is prepared for it.
  if (answer != 0 && ModeContainer::IsForTab(*this, kRaceTab, transition)) ModeContainer::PrepareCurrentRace();
  return answer;
}
