/*
 * Update() applies the enabled flag to both images, touching an image only when its state must
 * change.
 */
#include "gamelib/hud/gadgets/CKD_ZOGOIndicatorLight.h"

void CKD_ZOGOIndicatorLight::Update(float /*dt*/) {
  (void)m_pReserved;
  if (!m_bEnabled) {
    if (m_oOn.IsActiveWish()) m_oOn.SetActive(false);
    if (m_oOff.IsActiveWish()) m_oOff.SetActive(false);
    return;
  }
  if (!m_oOff.IsActiveWish()) m_oOff.SetActive(true);
  if (m_oOn.IsActiveWish()) m_oOn.SetActive(false);
}
