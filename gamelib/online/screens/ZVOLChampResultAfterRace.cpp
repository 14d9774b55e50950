/*
 * Feeds one standings model, riders or teams, to both the results table and the round window. The
 * choice is made once at construction, and Model() follows it from then on. Placed objects and
 * input go to the round window first; the base page handles what it declines.
 */
#include "gamelib/online/screens/ZVOLChampResultAfterRace.h"

#include "gamelib/database/online/CDB_OLChampionship.h"
#include "gamelib/online/screens/OnlineMenuDatabase.h"

ZVOLChampResultAfterRace::ZVOLChampResultAfterRace(CKD_ZFlashFile* movie, ONLINE::OnlineManagerBase* manager)
    : ZVOLBaseEndSessionResults(movie, manager, 8),
      m_bTeams(OnlineMenuDb::IsTeamChampionship()),
      m_oRiders(m_poManager),
      m_oTeams(m_poManager) {
  OLChampRoundWindow::AddLibraries(movie);
  OLChampRoundWindow::InitTable(m_oTable, m_bTeams);
  m_oTable.SetModel(&Model());
  m_oRounds.SetModel(&Model());
  Model().SetInitialWindow(true);
  m_oRounds.Refresh();
  // Sets the button text at once; inside the constructor this call runs this class's own version.
  OnResultsFinal();
}

bool ZVOLChampResultAfterRace::IsChampionshipOver() {
  const CDB_OLChampionship* champ = OnlineMenuDb::GetChampionship();
  // A missing championship counts as over; with 5 races, index 5 is over, and index 4 only when
  // fewer than two players remain active.
  return !champ || champ->m_iRaceIndex >= champ->GetRaceCount() || champ->GetActivePlayerCount() < 2;
}

void ZVOLChampResultAfterRace::OnResultsFinal() {
  m_oConfirm.SetTextKey("LEAVE_RACE", IsChampionshipOver() ? 0 : 1);
}

void ZVOLChampResultAfterRace::RefreshResults() { Model().NotifyChanged(); }

void ZVOLChampResultAfterRace::ViewRegisterObj(CKD_ZPlacedObj* object) {
  if (m_oRounds.Bind(object)) return;
  ZVOLBaseEndSessionResults::ViewRegisterObj(object);
}

bool ZVOLChampResultAfterRace::OnInput(const SInputMessage* message) {
  if (m_oRounds.OnInput(message)) return false;
  return ZVOLBaseEndSessionResults::OnInput(message);
}

int ZVOLChampResultAfterRace::OnTransition(SKD_ZTransition* transition) {
  const int verdict = ZVOLBaseEndSessionResults::OnTransition(transition);
  if (verdict != 0) m_oRounds.OnTransition(transition);
  return verdict;
}
