/*
 * Builds the four-button menu and steps in when one of its transitions arrives. The base view
 * judges each transition first; only an accepted "BTN_race" goes further, and the weekend
 * manager's current session then decides between preparing a race and asking to leave the weekend.
 */
#include "gamelib/menus/modes/CVOS_ZVRaceMenu.h"

#include <cstring>

#include "gamelib/database/weekend/CDB_WeekEndMng.h"
#include "gamelib/menus/base/MenuTextRoutines.h"
#include "gamelib/menus/modes/CVOS_ZVQuickRace.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZTransition.h"
#include "libs/plyxplayer/ZTransitionMng.h"

CVOS_ZVRaceMenu::CVOS_ZVRaceMenu(CKD_ZFlashFile* movie) : CVOS_ZView(movie) {
  // Plug-in order: track, stats, session, race.
  static const char* const kNames[kButtons] = {"BTN_track", "BTN_stats", "BTN_session", "BTN_race"};
  for (int b = 0; b < kButtons; ++b) {
    m_aoButtons[b].SetName(kNames[b]);
    AddPlugin(&m_aoButtons[b]);
  }
  Title().SetId("RACE_SESSION_TITLE", GetRaceSessionTextColumn(CDB_WeekEndMng::CurrentSession()));
  PcButton(kBack).SetEnabled(true);
}

int CVOS_ZVRaceMenu::OnTransition(SKD_ZTransition* transition) {
  const int answer = CVOS_ZView::OnTransition(transition);
  if (answer == 0 || !transition || std::strcmp(transition->name, "BTN_race") != 0) return answer;
  // Returning 0 here turns the base view's acceptance into a refusal, so at session 12 no race is
  // prepared.
  if (CDB_WeekEndMng::CurrentSession() == kWeekendOver) {
    if (m_poMovie && m_poMovie->GetTransitionMng())
      m_poMovie->GetTransitionMng()->AddTransition("LEAVE_WEEKEND", 60, nullptr);
    return 0;
  }
  ModeContainer::PrepareCurrentRace();
  return answer;
}
