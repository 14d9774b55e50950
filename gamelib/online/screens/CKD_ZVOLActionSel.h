// CKD_ZVOLActionSel: the online action menu, three ways into a match:
// quick match (the online manager finds and joins one while the wait
// overlay shows; back or cancel on the overlay abort it), custom match
// (search parameters, "BTN_personal") and create match ("BTN_creats").
// It follows the manager's quick-match report (3: found, nothing found,
// ended) and its errors.
#pragma once

#include "gamelib/menus/widgets/CKD_ZOMultiStateTextButton.h"
#include "gamelib/online/screens/CKD_ZVOLBaseView.h"

class CKD_ZVOLActionSel : public CKD_ZVOLBaseView {
 public:
  static constexpr int kButtons = 6;
  enum eButton { kQuickMatch = 0, kCustomMatch, kCreateMatch };

  explicit CKD_ZVOLActionSel(CKD_ZFlashFile* movie, ONLINE::OnlineManagerBase* manager = nullptr);

  bool InitWindow(int initParameter) override;
  void CloseWindow() override;
  bool RegisterObj(CKD_ZPlacedObj* object) override;
  int OnTransition(SKD_ZTransition* transition) override;
  void OnSelectionChanged(CKD_ZNavigationObj* selection) override;
  bool HandleWaitState() override;
  void OnEvent(IObject* source, int32_t type, int32_t detail) override;

  void StartQuickMatch();
  void AbortQuickMatch();

  CKD_ZOMultiStateTextButton& Button(int which) { return m_aoButtons[which >= 0 && which < kButtons ? which : 0]; }
  CVOS_ZOText& PageTitle() { return m_oTitle; }

 private:
  bool m_bFirstSelection = true;
  CKD_ZOMultiStateTextButton m_aoButtons[kButtons];
  CKD_ZMovieInterface m_oFrameMovie;
  CVOS_ZOText m_oTitle;
  CKD_ZMovieInterface m_oRemainingTime;
};
