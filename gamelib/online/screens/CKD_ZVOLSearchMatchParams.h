// CKD_ZVOLSearchMatchParams: the custom-search page. Every option may be
// left "not important" (-1). Confirming saves the values to the mode's
// search record and starts a search of at most 30 matches
// ("GOTO_MATCH_LIST"); leaving with back clears the record to -1.
#pragma once

#include "gamelib/online/screens/CKD_ZVOLMatchParamsPage.h"

class CKD_ZVOLSearchMatchParams : public CKD_ZVOLMatchParamsPage {
 public:
  static constexpr int32_t kMaxResults = 30;

  explicit CKD_ZVOLSearchMatchParams(CKD_ZFlashFile* movie, ONLINE::OnlineManagerBase* manager = nullptr);
  int OnTransition(SKD_ZTransition* transition) override;
  void StartSearch();
  void ClearValues();

 protected:
  CKD_OLMatchOptions* Record() const override;
};
