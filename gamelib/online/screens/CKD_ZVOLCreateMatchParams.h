// CKD_ZVOLCreateMatchParams: the create-match page. Confirming saves the
// values to the mode's create record; in a quick race it creates the
// match (lobby origin 2, "GOTO_LOBBY"); a championship goes on to its
// track selection through the game flow. Extra button 2 puts the record's
// defaults back.
#pragma once

#include "gamelib/online/screens/CKD_ZVOLMatchParamsPage.h"

class CKD_ZVOLCreateMatchParams : public CKD_ZVOLMatchParamsPage {
 public:
  explicit CKD_ZVOLCreateMatchParams(CKD_ZFlashFile* movie, ONLINE::OnlineManagerBase* manager = nullptr);
  int OnTransition(SKD_ZTransition* transition) override;
  void CreateMatch();

 protected:
  CKD_OLMatchOptions* Record() const override;
};
