// CKD_OfflineLoginCheck: the login check beneath the main page while the
// game has no online play. It answers at once as a login whose connection
// is not available would ("LOGIN_ERROR"), so the main page never waits on
// a login; the online flow's own check takes its place when it lands.
#pragma once

#include "libs/genericlib/CFSMState.h"

class CKD_OfflineLoginCheck : public CFSMState {
 public:
  void OnEnter() override;
};
