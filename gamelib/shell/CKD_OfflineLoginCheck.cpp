/*
 * Posts LOGIN_ERROR as soon as the state is entered.
 */
#include "gamelib/shell/CKD_OfflineLoginCheck.h"

#include "gamelib/shell/GameFlowFlags.h"

void CKD_OfflineLoginCheck::OnEnter() { PostFlowEvent(this, "LOGIN_ERROR"); }
