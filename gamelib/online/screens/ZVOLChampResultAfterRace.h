// ZVOLChampResultAfterRace: the online championship's standings after a
// race ("Menu\mp_stats_champ_result.mwf", or the team page
// "Menu\mp_stats_champ_team_result.mwf" in a team championship), reached
// from the race's results. The window starts on the three rounds just
// run; the confirm button says whether the championship is over, and the
// page leaves ("OL_END_RACE") on confirm or 25 s after it opened.
#pragma once

#include "gamelib/online/screens/OLChampResultsModel.h"
#include "gamelib/online/screens/OLChampRoundWindow.h"
#include "gamelib/online/screens/OLTeamChampResultsModel.h"
#include "gamelib/online/screens/ZVOLBaseEndSessionResults.h"

class ZVOLChampResultAfterRace : public ZVOLBaseEndSessionResults {
 public:
  explicit ZVOLChampResultAfterRace(CKD_ZFlashFile* movie, ONLINE::OnlineManagerBase* manager = nullptr);
  ~ZVOLChampResultAfterRace() override { m_oTable.SetModel(nullptr); }

  void ViewRegisterObj(CKD_ZPlacedObj* object) override;
  bool OnInput(const SInputMessage* message) override;
  int OnTransition(SKD_ZTransition* transition) override;
  void OnResultsFinal() override;
  void RefreshResults() override;

  // The championship has no race left (or fewer than two riders).
  static bool IsChampionshipOver();
  OLChampResultsModelBase& Model() { return m_bTeams ? static_cast<OLChampResultsModelBase&>(m_oTeams) : m_oRiders; }
  OLChampRoundWindow& Rounds() { return m_oRounds; }
  bool ShowsTeams() const { return m_bTeams; }

 private:
  bool m_bTeams;
  OLChampResultsModel m_oRiders;
  OLTeamChampResultsModel m_oTeams;
  OLChampRoundWindow m_oRounds;
};
