#include "gamelib/menus/options/CVOS_ZVOptions.h"

#include <cstring>

#include "gamelib/database/options/CDB_Options.h"
#include "gamelib/menus/front/IKD_FrontServices.h"
#include "gamelib/menus/options/IKD_OptionsServices.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZTransition.h"
#include "libs/plyxplayer/ZTransitionMng.h"

namespace {

// Compares without regard to ASCII case and ends at the first difference or at a shared
// terminator, so "pcbtn_back" matches "PCBTN_BACK" but "PCBTN_BAC" does not. A null transition
// matches nothing.
bool OptionsNameIs(const SKD_ZTransition* transition, const char* name) {
  if (!transition) return false;
  for (size_t i = 0;; ++i) {
    char a = transition->name[i], b = name[i];
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
    if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
    if (a != b) return false;
    if (!a) return true;
  }
}

}  // namespace

CVOS_ZVOptions::CVOS_ZVOptions(CKD_ZFlashFile* movie)
    : CKD_ZVContainer(movie, 1),
      m_oRealism(kRealismTab, "Menu\\op_real.mwf", "BTN_realism", this, "TXT_menu", "TAB_OPTIONS_REALISM_DESC", 0),
      m_oController(kControllerTab, "Menu\\controller_option_pc.mwf", "BTN_controller", this, "TXT_menu",
                    "TAB_OPTIONS_CONTROLLER_DESC", 0),
      m_oAudio(kAudioTab, "Menu\\op_audio.mwf", "BTN_audio", this, "TXT_menu", "TAB_OPTIONS_AUDIO_DESC", 0),
      m_oVideo(kVideoTab, "Menu\\op_video.mwf", "BTN_video", this, "TXT_menu", "TAB_OPTIONS_VIDEO_DESC", 0),
      m_oColour(kColourTab, "Menu\\op_color_pc.mwf", "BTN_colour_sett", this, "TXT_menu", "TAB_OPTIONS_COLOUR_DESC",
                0),
      m_oDevice(kDeviceTab, "BTN_device", this, "TXT_menu", "TAB_OPTIONS_DEVICESELECTOR", 0),
      m_aoDisabled{CKD_ZOTextButton("BTN_realism_dis", "TXT_menu", "TAB_OPTIONS_REALISM_DESC", 0),
                   CKD_ZOTextButton("BTN_video_dis", "TXT_menu", "TAB_OPTIONS_VIDEO_DESC", 0),
                   CKD_ZOTextButton("BTN_device_dis", "TXT_menu", "TAB_OPTIONS_DEVICESELECTOR", 0)} {
  PcButton(kConfirm).SetEnabled(true);
  PcButton(kBack).SetEnabled(true);
  PcButton(kExtra1).Hide();
  ApplyEnabling();
}

void CVOS_ZVOptions::ApplyEnabling() {
  const bool inBox = OptionsServices().IsBoxSceneLoaded();
  const bool onlineChampionship = FrontServices().GetGameMode() == kOnlineChampionshipMode;
  m_oRealism.SetEnabled(!inBox && !onlineChampionship);
  m_oVideo.SetEnabled(true);
  m_oDevice.SetEnabled(false);
  // The order must be that of eDisabledButton, because the index also picks the button in
  // m_aoDisabled. A tab and its "_dis" button are shown in turn: in the pit box, realism gives
  // false and BTN_realism_dis appears.
  const bool enabled[kDisabledButtons] = {m_oRealism.IsEnabled(), m_oVideo.IsEnabled(), m_oDevice.IsEnabled()};
  for (int i = 0; i < kDisabledButtons; ++i) {
    if (enabled[i])
      m_aoDisabled[i].Hide();
    else
      m_aoDisabled[i].Show();
  }
}

bool CVOS_ZVOptions::InitWindow(int initParameter) {
  const bool result = CKD_ZVContainer::InitWindow(initParameter);
  // From the pit box the realism tab is not offered: open on the next one.
  if (OptionsServices().IsBoxSceneLoaded()) NextTab();
  return result;
}

void CVOS_ZVOptions::Update(float dt) {
  CKD_ZVContainer::Update(dt);
  OfferCentreScreen();
}

void CVOS_ZVOptions::OfferCentreScreen() {
  const bool offered = GetCurrentTab() == kVideoTab && !IsCurrentTabActive();
  // Work is done only when the offer changes, not on each step. The flag starts false and the
  // constructor hides the button, so the two agree from the start.
  if (offered == m_bCentreOffered) return;
  m_bCentreOffered = offered;
  PcButton(kExtra1).SetEnabled(offered);
  if (offered)
    PcButton(kExtra1).Show();
  else
    PcButton(kExtra1).Hide();
}

bool CVOS_ZVOptions::RegisterObj(CKD_ZPlacedObj* object) {
  for (CKD_ZOTextButton& button : m_aoDisabled)
    if (button.Bind(object)) return true;
  return CKD_ZVContainer::RegisterObj(object);
}

int CVOS_ZVOptions::OnTransition(SKD_ZTransition* transition) {
  const int answer = CKD_ZVContainer::OnTransition(transition);
  // The press is consumed even when the centre screen is not offered at that moment.
  if (answer != 0 && OptionsNameIs(transition, "PCBTN_EXTRA1")) {
    // The page asks for the centre-screen page; the press itself is its own.
    if (m_bCentreOffered && m_poMovie && m_poMovie->GetTransitionMng())
      m_poMovie->GetTransitionMng()->AddTransition("CENTER_SCREEN", 100, nullptr);
    return 0;
  }
  // A back press inside an entered tab belongs to that tab and passes with the base class's
  // answer. Only one made at the tab bar goes on to the check for unsaved changes.
  if (answer == 0 || IsCurrentTabActive() || !OptionsNameIs(transition, "PCBTN_BACK")) return answer;
  const CDB_Options* options = CDB_Options::Instance();
  // Two separate marks are looked at, the settings' and the options database's; either one alone
  // is enough to ask for the save.
  if (!OptionsServices().IsSettingsChanged() && !(options && options->m_bChanged)) return answer;
  // The game flow saves first and sends the back press again afterwards.
  if (m_poMovie && m_poMovie->GetTransitionMng()) m_poMovie->GetTransitionMng()->AddTransition("AUTOSAVE", 100, nullptr);
  return 0;
}
