// CKD_ZVOLLobbyStd: the standard lobby ("Menu\mp_wroom_std.mwf"): the
// lobby without the team column, whose extra button 1 also opens the
// customise pages.
#pragma once

#include "gamelib/online/screens/CKD_ZVOLLobbyBase.h"

class CKD_ZVOLLobbyStd : public CKD_ZVOLLobbyBase {
 public:
  explicit CKD_ZVOLLobbyStd(CKD_ZFlashFile* movie, ONLINE::OnlineManagerBase* manager = nullptr)
      : CKD_ZVOLLobbyBase(movie, manager, 3) {}
};
