#include "gamelib/menus/box/CKD_ZVTrack.h"

CKD_ZVTrack::CKD_ZVTrack(CKD_ZFlashFile* movie) : CVOS_ZView(movie) {
  static const char* const kNames[kButtons] = {"BTN_trackinfo", "BTN_stats", "BTN_session"};
  // The label columns of "TRACK_MENU": sheet, sessions, standings.
  static const uint16_t kColumns[kButtons] = {0, 2, 1};
  for (int b = 0; b < kButtons; ++b) {
    m_aoButtons[b].SetName(kNames[b]);
    m_aoButtons[b].SetTextName("TXT_menu");
    m_aoButtons[b].SetTextKey("TRACK_MENU", kColumns[b]);
    AddPlugin(&m_aoButtons[b]);
  }
  m_oRemainingTime.SetActive(false);
  PcButton(kBack).SetEnabled(true);
  // The base's title is empty until a page names it.
  Title().SetId("TRACK_MENU_TITLE", 0);
}

bool CKD_ZVTrack::RegisterObj(CKD_ZPlacedObj* object) {
  if (m_oRemainingTime.Bind(object)) return true;
  return CVOS_ZView::RegisterObj(object);
}
