// CKD_ZVBoxTimeAttackStats ("Menu\box_tattack_stats."): the time attack's
// results menu in the pit box: the track's best times ("BTN_play_record")
// or its information ("BTN_track_info"; labels "BOX_TIME_ATTACK_STATS_MENU"
// 0 and 1). It holds no state: the presses go to the game flow.
#pragma once

#include "gamelib/menus/base/CVOS_ZView.h"
#include "gamelib/menus/widgets/CKD_ZOMultiStateTextButton.h"

class CKD_ZVBoxTimeAttackStats : public CVOS_ZView {
 public:
  explicit CKD_ZVBoxTimeAttackStats(CKD_ZFlashFile* movie);

  CKD_ZOMultiStateTextButton& PlayRecord() { return m_oPlayRecord; }
  CKD_ZOMultiStateTextButton& TrackInfo() { return m_oTrackInfo; }

 private:
  CKD_ZOMultiStateTextButton m_oTrackInfo{"BTN_track_info", "TXT_menu", "BOX_TIME_ATTACK_STATS_MENU", 1};
  CKD_ZOMultiStateTextButton m_oPlayRecord{"BTN_play_record", "TXT_menu", "BOX_TIME_ATTACK_STATS_MENU", 0};
};
