/*
 * Sets up a two-button menu with its title and Back enabled, leaving transitions to the base view.
 */
#include "gamelib/menus/box/CKD_ZVBoxTimeAttackStats.h"

CKD_ZVBoxTimeAttackStats::CKD_ZVBoxTimeAttackStats(CKD_ZFlashFile* movie) : CVOS_ZView(movie) {
  AddPlugin(&m_oPlayRecord);
  AddPlugin(&m_oTrackInfo);
  m_aoPcButtons[kBack].SetEnabled(true);
  Title().SetId("BOX_TIME_ATTACK_STATS_TITLE", 0);
}
