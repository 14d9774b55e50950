#include "gamelib/menus/front/CVOS_ZVMainPage.h"

#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/menus/base/IKD_BoxCamera.h"
#include "gamelib/menus/front/IKD_FrontServices.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZStrings.h"
#include "libs/plyxplayer/ZTransition.h"
#include "libs/plyxplayer/ZTransitionMng.h"

namespace {

uint16_t g_uMainPageEntry = 0;

// The login's answers, each of which takes the overlay down.
const char* const kLoginAnswers[] = {"LOGGED_IN", "LOGGED_IN_SILVER", "LOGIN_ERROR", "LOGIN_CANCEL",
                                     "LOGGEDIN_NOCHAT"};

}  // namespace

const SKD_MenuEntry CVOS_ZVMainPage::kMenu[kEntries] = {
    {"SINGLEPLAYER", "BTN_singlep"}, {"MULTIPLAYER", "BTN_multip"}, {"OPTIONS", "BTN_option"}, {"EXTRA", "BTN_extra"}};

uint16_t CVOS_ZVMainPage::GetRememberedEntry() { return g_uMainPageEntry; }
void CVOS_ZVMainPage::SetRememberedEntry(uint16_t entry) { g_uMainPageEntry = entry; }

CVOS_ZVMainPage::CVOS_ZVMainPage(CKD_ZFlashFile* movie) : CVOS_ZView(movie), m_oLogin(movie, kLoginOverlay) {
  FillMenuPage(m_oMenu, kMenu, kEntries);
  AddPlugin(&m_oMenu);
  // The bottom bar's Back leads to the start page: the navigation presses
  // it for Escape or a pad's back button only while it is enabled.
  PcButton(kBack).SetEnabled(true);
  m_oMenu.SetIndex(g_uMainPageEntry < kEntries ? g_uMainPageEntry : 0, true);
  // The pit box behind the menu shows the player's rider, seen from the
  // main menu's camera place.
  if (IKD_BoxCamera* box = IKD_BoxCamera::Instance()) {
    const CDB_RaceMng* races = CDB_RaceMng::Instance();
    if (races && races->m_poPilot) box->SetPilot(races->m_poPilot);
    box->TeleportCameraTo("MainMenu");
  }
  FrontServices().SetMusicSelection(0);
}

bool CVOS_ZVMainPage::InitWindow(int initParameter) {
  m_oLogin.Open();
  return CVOS_ZView::InitWindow(initParameter);
}

void CVOS_ZVMainPage::CloseWindow() {
  m_oLogin.Close();
  CVOS_ZView::CloseWindow();
}

void CVOS_ZVMainPage::Update(float dt) {
  CVOS_ZView::Update(dt);
  m_oLogin.Update();
  if (!m_oLogin.IsShown()) return;
  // The base update raises no label while the overlay locks the menu.
  CKD_ZTransitionMng* transitions = m_poMovie ? m_poMovie->GetTransitionMng() : nullptr;
  if (!transitions) return;
  if (const char* label = GetPendingLabel()) {
    transitions->AddTransition(label, 100, nullptr);
    SetPendingLabel(nullptr);
  }
  if (const char* label = GetGlobalLabel()) {
    transitions->AddTransition(label, 100, nullptr);
    ClearGlobalLabel();
  }
}

int CVOS_ZVMainPage::OnTransition(SKD_ZTransition* transition) {
  const int index = m_oMenu.GetIndex();
  if (index >= 0 && index < kEntries) g_uMainPageEntry = static_cast<uint16_t>(index);
  const char* name = transition ? transition->name : nullptr;
  if (name && ZEqualNoCase(name, "BTN_multip")) m_oLogin.Show();
  for (const char* answer : kLoginAnswers)
    if (name && ZEqualNoCase(name, answer)) m_oLogin.Hide();
  // The menu's arrows stay with the menu; everything else is the flow's.
  return CVOS_ZView::OnTransition(transition) == 0 ? 0 : -1;
}
