/*
 * Applies the shown flag at bind time only; a later SetShown just stores it.
 */
#include "gamelib/hud/gadgets/CKD_ZOGO_GenericChallengeObject.h"

void CKD_ZOGO_GenericChallengeObject::OnBind() {
  if (!m_bShown) {
    SetVisible(false);
    SetActive(false);
  }
  CKD_ZMovieInterface::OnBind();
}
