/*
 * Binds a row's four texts to the movie's objects and switches the row between a rider's data and
 * empty, keeping m_bFilled and the active state in step.
 */
#include "gamelib/hud/pages/CKD_ZVGOStartingGridItem.h"

#include "gamelib/hud/gadgets/HudClip.h"

bool CKD_ZVGOStartingGridItem::OnPlaceObject(CKD_ZPlacedObj* object) {
  return m_oPosition.Bind(object) || m_oRider.Bind(object) || m_oTime.Bind(object) || m_oBike.Bind(object);
}

void CKD_ZVGOStartingGridItem::Fill(const char16_t* rider, int32_t position, float time) {
  m_oPosition.SetNumber(position, 0, 0);
  KD_HudSetName(m_oRider, rider);
  if (time < 0.0f) {
    m_oTime.SetActive(false);
  } else {
    m_oTime.FormatTime(time, 14, u"' .");
    // Needed because an earlier Fill with a negative time may have left this text inactive.
    m_oTime.SetActive(true);
  }
  m_bFilled = true;
  SetActive(true);
}

void CKD_ZVGOStartingGridItem::FillEmpty() {
  m_oPosition.SetId("EMPTY_STRING", 0);
  m_oRider.SetId("EMPTY_STRING", 0);
  m_oTime.SetId("EMPTY_STRING", 6);
  m_oBike.SetId("EMPTY_STRING", 0);
  m_bFilled = false;
  SetActive(false);
}
