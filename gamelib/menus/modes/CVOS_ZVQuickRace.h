// CVOS_ZVQuickRace: the quick race's set-up screen, a tabbed container
// over "Menu\quickrace": the race tab (no page: its press starts the race),
// then the team, rider, track and option tabs. Opening puts the database
// into the instant-race mode and the pit-box camera at its home node; the
// accepted race tab prepares the race before the game flow hears
// "BTN_race" and starts the loading.
#pragma once

#include "gamelib/menus/base/CKD_ZTabHandler.h"
#include "gamelib/menus/base/CKD_ZVContainer.h"

class CVOS_ZVQuickRace : public CKD_ZVContainer {
 public:
  enum eTab { kRaceTab = 0, kTeamTab, kRiderTab, kTrackTab, kOptionsTab };

  explicit CVOS_ZVQuickRace(CKD_ZFlashFile* movie);

  int OnTransition(SKD_ZTransition* transition) override;

 private:
  CKD_ZEmptyTabHandler m_oRace;
  CKD_ZTabHandler m_oTeam;
  CKD_ZTabHandler m_oRider;
  CKD_ZTabHandler m_oTrack;
  CKD_ZTabHandler m_oOptions;
};

// The steps the mode containers share.
namespace ModeContainer {
// The database's game mode.
void SetGameMode(int32_t mode);
// Prepares the current race of the game mode (nothing without one).
void PrepareCurrentRace();
// Whether an accepted transition is the press of a container's tab look.
bool IsForTab(CKD_ZVContainer& container, int tab, SKD_ZTransition* transition);
// The current rider's bike settings back to neutral and the technical
// meeting's progress cleared (nothing before the meeting tree exists).
void ResetTechnicalMeeting();
}  // namespace ModeContainer
