#include "gamelib/menus/box/CKD_ZVBoxChampStats.h"

#include "libs/plyxplayer/ZFlashFile.h"

CKD_ZVBoxChampStats::CKD_ZVBoxChampStats(CKD_ZFlashFile* movie) : CVOS_ZView(movie) {
  AddPlugin(&m_oChampionship);
  AddPlugin(&m_oSessions);
  if (movie) movie->AddTextureLibrary("IconsTrackLogo.lib", true);
  m_aoPcButtons[kBack].SetEnabled(true);
  Title().SetId("BOX_CHAMP_STATS_TITLE", 0);
}

bool CKD_ZVBoxChampStats::RegisterObj(CKD_ZPlacedObj* object) {
  return m_oRemainingTime.Bind(object) || CVOS_ZView::RegisterObj(object);
}
