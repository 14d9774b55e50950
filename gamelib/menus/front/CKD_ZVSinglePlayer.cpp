#include "gamelib/menus/front/CKD_ZVSinglePlayer.h"

const SKD_MenuEntry CKD_ZVSinglePlayer::kMenu[kEntries] = {
    {"QUICKRACE", "BTN_quickrace"}, {"TIME_ATTACK", "BTN_time_attack"}, {"WEEKEND", "BTN_weekend"},
    {"CHAMPIONSHIP", "BTN_champ"},  {"CHALLENGES", "BTN_challenge"},
};

void FillMenuPage(ZTK_MenuScrollingPage& page, const SKD_MenuEntry* entries, int count) {
  ZTK_TextfieldMapListModel items;
  for (int k = 0; k < count; ++k) {
    items.GetEntry(static_cast<uint8_t>(k)).SetId(entries[k].key, 0);
    page.SetTransition(static_cast<uint8_t>(k), entries[k].button);
  }
  page.SetItems(items);
}

CKD_ZVSinglePlayer::CKD_ZVSinglePlayer(CKD_ZFlashFile* movie) : CVOS_ZView(movie) {
  FillMenuPage(m_oMenu, kMenu, kEntries);
  AddPlugin(&m_oMenu);
  // The bottom bar's Back leads to the main menu: the navigation presses
  // it for Escape or a pad's back button only while it is enabled.
  PcButton(kBack).SetEnabled(true);
}
