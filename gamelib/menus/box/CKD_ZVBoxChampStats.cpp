/*
 * Sets up the results menu in its constructor, which asks HasSessionResults once and shuts the
 * sessions button if the answer is false. RegisterObj then offers a movie object to the
 * remaining-time display first and to the base view if that declines it.
 */
#include "gamelib/menus/box/CKD_ZVBoxChampStats.h"

#include "gamelib/database/online/CDB_OLChampionship.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "libs/plyxplayer/ZFlashFile.h"

CKD_ZVBoxChampStats::CKD_ZVBoxChampStats(CKD_ZFlashFile* movie) : CVOS_ZView(movie) {
  AddPlugin(&m_oChampionship);
  AddPlugin(&m_oSessions);
  if (movie) movie->AddTextureLibrary("IconsTrackLogo.lib", true);
  m_aoPcButtons[kBack].SetEnabled(true);
  Title().SetId("BOX_CHAMP_STATS_TITLE", 0);
  if (!HasSessionResults()) {
    m_oSessions.SetEnabled(false);
    m_oSessions.SetFiresTransitions(CKD_ZOMultiStateObject::kAllStates, false);
    m_oSessions.SetState(CKD_ZOMultiStateObject::kDisabled);
  }
}

bool CKD_ZVBoxChampStats::HasSessionResults() {
  // A started online championship whose current race runs without a
  // qualifying has no session to show until that race is run.
  const CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  const CDB_OLChampionship* online = db ? db->m_poOLChampionship : nullptr;
  if (!online || !online->m_bStarted) return true;
  const CDB_OLChampionship::SRace* race = online->GetRace(online->m_iRaceIndex);
  // Only a race that is found and has no qualifying gives false; an index without a race counts as
  // having results.
  return !race || race->m_bHasQualifying;
}

bool CKD_ZVBoxChampStats::RegisterObj(CKD_ZPlacedObj* object) {
  return m_oRemainingTime.Bind(object) || CVOS_ZView::RegisterObj(object);
}
