// CKD_ZVOLHostCustomize: the customise page of the match the player hosts:
// besides team, rider and saved set-ups, the track tab when the match left
// the track open and the race options tab when it left the weather or the
// laps open (never in a championship). Opening copies the match's set
// values into the race; back sends the race's weather, laps and track to
// the session, then the player's choices.
#pragma once

#include "gamelib/online/screens/CKD_ZVOLCustomizeBase.h"

class CKD_ZVOLHostCustomize : public CKD_ZVOLCustomizeBase {
 public:
  explicit CKD_ZVOLHostCustomize(CKD_ZFlashFile* movie, ONLINE::OnlineManagerBase* manager = nullptr);

 protected:
  void SendChoices() override;
};
