// CKD_ZVOLStatisticsSelectionView: the choice of leaderboard ("Menu\ol_menu
// .mwf" opened from the game-mode menu): online quick race, championship
// or team championship, raising "BTN_quick", "BTN_champ" or "BTN_teamch";
// the game flow opens the leaderboard page on the kind.
#pragma once

#include "gamelib/menus/widgets/CKD_ZOMultiStateTextButton.h"
#include "gamelib/menus/widgets/CVOS_ZOText.h"
#include "gamelib/online/screens/CKD_ZVOLBaseView.h"

class CKD_ZVOLStatisticsSelectionView : public CKD_ZVOLBaseView {
 public:
  static constexpr int kButtons = 6;

  explicit CKD_ZVOLStatisticsSelectionView(CKD_ZFlashFile* movie, ONLINE::OnlineManagerBase* manager = nullptr);

  bool RegisterObj(CKD_ZPlacedObj* object) override;
  int OnTransition(SKD_ZTransition* transition) override;

  CKD_ZOMultiStateTextButton& Button(int which) { return m_aoButtons[which >= 0 && which < kButtons ? which : 0]; }
  CVOS_ZOText& PageTitle() { return m_oTitle; }

 private:
  CKD_ZOMultiStateTextButton m_aoButtons[kButtons];
  CVOS_ZOText m_oTitle{"TXT_title", "PAGE_TITLES", 5};
  CKD_ZMovieInterface m_oFrameMovie{"MOV_sf_btn5"};
  CKD_ZMovieInterface m_oRemainingTime{"MOV_rem_time"};
};
