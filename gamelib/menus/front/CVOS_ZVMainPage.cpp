#include "gamelib/menus/front/CVOS_ZVMainPage.h"

#include "gamelib/menus/front/IKD_FrontServices.h"

namespace {

uint16_t g_uMainPageEntry = 0;

}  // namespace

const SKD_MenuEntry CVOS_ZVMainPage::kMenu[kEntries] = {
    {"SINGLEPLAYER", "BTN_singlep"}, {"MULTIPLAYER", "BTN_multip"}, {"OPTIONS", "BTN_option"}, {"EXTRA", "BTN_extra"}};

uint16_t CVOS_ZVMainPage::GetRememberedEntry() { return g_uMainPageEntry; }
void CVOS_ZVMainPage::SetRememberedEntry(uint16_t entry) { g_uMainPageEntry = entry; }

CVOS_ZVMainPage::CVOS_ZVMainPage(CKD_ZFlashFile* movie) : CVOS_ZView(movie) {
  FillMenuPage(m_oMenu, kMenu, kEntries);
  AddPlugin(&m_oMenu);
  // The bottom bar's Back leads to the start page: the navigation presses
  // it for Escape or a pad's back button only while it is enabled.
  PcButton(kBack).SetEnabled(true);
  m_oMenu.SetIndex(g_uMainPageEntry < kEntries ? g_uMainPageEntry : 0, true);
  FrontServices().SetMusicSelection(0);
}

int CVOS_ZVMainPage::OnTransition(SKD_ZTransition* transition) {
  const int index = m_oMenu.GetIndex();
  if (index >= 0 && index < kEntries) g_uMainPageEntry = static_cast<uint16_t>(index);
  // The menu's arrows stay with the menu; everything else is the flow's.
  return CVOS_ZView::OnTransition(transition) == 0 ? 0 : -1;
}
