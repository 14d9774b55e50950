// CKD_ZVBoxChampStats ("Menu\box_champ_stats."): the results menu of race
// weekends and championships in the pit box: the session results
// ("BTN_result_ses") or the championship standings ("BTN_result_cham";
// labels "BOX_CHAMP_STATS_MENU" 0 and 1). It holds no state: the presses
// go to the game flow. "MOV_rem_time" shows the session's time left.
// In a started online championship whose current race has no qualifying
// the session results are disabled: there is no session to show.
#pragma once

#include "gamelib/menus/base/CVOS_ZView.h"
#include "gamelib/menus/box/CKD_ZOBoxRemainingTime.h"
#include "gamelib/menus/widgets/CKD_ZOMultiStateTextButton.h"

class CKD_ZVBoxChampStats : public CVOS_ZView {
 public:
  explicit CKD_ZVBoxChampStats(CKD_ZFlashFile* movie);

  bool RegisterObj(CKD_ZPlacedObj* object) override;

  CKD_ZOMultiStateTextButton& Sessions() { return m_oSessions; }
  CKD_ZOMultiStateTextButton& Championship() { return m_oChampionship; }
  // False while the database's online championship has no session results.
  static bool HasSessionResults();
  CKD_ZOBoxRemainingTime& RemainingTime() { return m_oRemainingTime; }

 private:
  CKD_ZOBoxRemainingTime m_oRemainingTime;
  CKD_ZOMultiStateTextButton m_oSessions{"BTN_result_ses", "TXT_menu", "BOX_CHAMP_STATS_MENU", 0};
  CKD_ZOMultiStateTextButton m_oChampionship{"BTN_result_cham", "TXT_menu", "BOX_CHAMP_STATS_MENU", 1};
};
