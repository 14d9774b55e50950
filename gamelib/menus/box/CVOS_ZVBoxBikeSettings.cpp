/*
 * Runs the bike set-up page as a container of area tabs, with a basic/advanced switch and a button
 * to the saved set-ups. Entering an area's tab goes through OnTransition, which records the area
 * in a static and as the tips topic. When the page is made again, OnFrameLabel reads that static
 * and replays the transitions that open the area. The static outlives the view, while the tips
 * topic is cleared with it.
 */
#include "gamelib/menus/box/CVOS_ZVBoxBikeSettings.h"

#include <cstring>

#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/weekend/CDB_TechnicalMeetingTree.h"
#include "gamelib/database/roster/CDB_VehicleSettingsMng.h"
#include "gamelib/database/master/DBTypes.h"
#include "gamelib/menus/box/BoxSession.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZStrings.h"
#include "libs/plyxplayer/ZTransition.h"
#include "libs/plyxplayer/ZTransitionMng.h"

namespace {

// The index of an entry in the table below is at once the area number, the tab index and the label
// column, so the order of the entries must not change alone.
struct SKD_SetupArea {
  const char* movie;
  const char* button;
  const char* cameraNode;  // null: the tab opens where the camera is
};

// In area order; each button's label is its area's column.
const SKD_SetupArea kSetupAreas[CVOS_ZVBoxBikeSettings::kAreas] = {
    {"Menu\\box_assetto_sospensioni.mwf", "BTN_sospensioni", "Spring"},
    {"Menu\\box_assetto_sterzo.mwf", "BTN_sterzo", "Steering"},
    {"Menu\\box_assetto_cambio.mwf", "BTN_cambio", "Gear"},
    {"Menu\\box_assetto_tirocatena.mwf", "BTN_tiro_catena", "Chain"},
    {"Menu\\box_assetto_freni.mwf", "BTN_freni", nullptr},
    {"Menu\\box_assetto_gomme.mwf", "BTN_pneumatici", "Tyre"},
};

// Null when the database or its settings manager is absent; the callers check for it.
CDB_VehicleSettingsMng* SetupBikes() {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  return db ? db->m_poVehicleSettings : nullptr;
}

}  // namespace

const char* CVOS_ZVBoxBikeSettings::AreaButton(int32_t area) {
  return area >= 0 && area < kAreas ? kSetupAreas[area].button : nullptr;
}

// The topic lives in the database's tips object, so it has to be reset when the page goes; the
// destructor does so.
void CVOS_ZVBoxBikeSettings::SetTipsArea(int32_t area) {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  if (db && db->m_poTips) db->m_poTips->m_iTopic = area;
}

CVOS_ZVBoxBikeSettings::CVOS_ZVBoxBikeSettings(CKD_ZFlashFile* movie) : CKD_ZVContainer(movie, 1) {
  // The mode row and the data button are reached by moving the focus, so
  // the tabs follow it.
  SetFollowFocus(true);
  for (int a = 0; a < kAreas; ++a) {
    m_apAreas[a] = std::make_unique<CKD_ZTabHandler>(a, kSetupAreas[a].movie, kSetupAreas[a].button, this, "TXT_menu",
                                                     "BOX_BIKE_SETTINGS_BUTTONS", static_cast<uint16_t>(a));
    m_apAreas[a]->SetCameraNode(kSetupAreas[a].cameraNode);
  }
  m_oData.SetName("BTN_gest_dati");
  m_oData.SetTextName("TXT_menu");
  m_oData.SetTextKey("BOX_BIKE_SETTINGS_BUTTONS", 7);
  SetCameraNode("Bike");
  m_oMode.SetName("BTN_assetto");
  m_oMode.SetTextName("TXT_op_name");
  m_oMode.SetTextKey("BOX_BIKE_SETTINGS_MODE", 0);
  // Every visit starts in advanced mode.
  CDB_VehicleSettingsMng* bikes = SetupBikes();
  // The mode is set before the switch is built, since the switch takes its starting value from
  // GetMode.
  if (bikes) bikes->SetMode(1);
  m_aoModeTexts[0].SetId("BOX_BIKE_SETTINGS_MODE", 1);
  m_aoModeTexts[1].SetId("BOX_BIKE_SETTINGS_MODE", 2);
  // Value 0 is basic and value 1 advanced, matching the order of the two texts. Without a settings
  // manager the switch starts on advanced.
  m_oModeSwitch.SetTextRange(m_aoModeTexts, 2, bikes && bikes->GetMode() != 1 ? 0 : 1, false);
  m_oMode.Append(&m_oModeSwitch);
  m_oModeClip.SetRow("MC_assetto", &m_oModeSwitch);
  AddPlugin(&m_oMode);
  AddPlugin(&m_oModeClip);
  AddPlugin(&m_oData);
  // The PC keeps one profile that is always there, so the saved set-ups
  // are always offered, except after the weekend's last session.
  m_oData.SetEnabled(false, CKD_ZOMultiStateObject::kDisabled);
  const int32_t mode = KD_BoxGameMode();
  if ((mode == DB::WEEKEND || mode == DB::CHAMPIONSHIP) && KD_BoxRaceSession() == DB::SESSION_END)
    m_oData.SetState(CKD_ZOMultiStateObject::kDisabled);
  PcButton(kConfirm).SetEnabled(true);
  PcButton(kBack).SetEnabled(true);
  PcButton(kExtra1).SetEnabled(true);
}

CVOS_ZVBoxBikeSettings::~CVOS_ZVBoxBikeSettings() { SetTipsArea(KDBikeSetup::NO_AREA); }

void CVOS_ZVBoxBikeSettings::Update(float dt) {
  // A new value is taken only after the switch has rested for kModeSettle: 0.3 seconds after a
  // step nothing happens, from 0.5 on the mode is set. Stepping back and forth quickly therefore
  // does not change the mode each time. Clearing the flag makes each change count once.
  if (m_oModeSwitch.IsChanged() && m_oModeSwitch.GetTimeSinceStep() >= kModeSettle) {
    if (CDB_VehicleSettingsMng* bikes = SetupBikes()) bikes->SetMode(m_oModeSwitch.GetValue() == 0 ? 0 : 1);
    m_oModeSwitch.ClearChanged();
  }
  CKD_ZVContainer::Update(dt);
}

bool CVOS_ZVBoxBikeSettings::RegisterObj(CKD_ZPlacedObj* object) {
  if (m_oRemainingTime.Bind(object) || m_oModeClip.GetInterface().Bind(object)) return true;
  return CKD_ZVContainer::RegisterObj(object);
}

int CVOS_ZVBoxBikeSettings::OnTransition(SKD_ZTransition* transition) {
  if (!transition) return CKD_ZVContainer::OnTransition(transition);
  CKD_ZPlacedObj* data = m_oData.Current().GetPlacedObj();
  // The saved set-ups button is accepted here and does not go through the container's tab
  // handling.
  if (data && transition->IsForObject(data)) return 1;
  // An area button only leaves its mark here; the transition still goes on to the container below.
  for (int32_t a = 0; a < kAreas; ++a)
    if (ZEqualNoCase(transition->name, kSetupAreas[a].button)) {
      SetTipsArea(a);
      s_iRememberedArea = a;
      break;
    }
  // The flag works for one back only: the first is refused and clears it, the next reaches the
  // container as usual.
  if (m_bSwallowBack && ZEqualNoCase(transition->name, "PCBTN_back")) {
    m_bSwallowBack = false;
    return 0;
  }
  return CKD_ZVContainer::OnTransition(transition);
}

void CVOS_ZVBoxBikeSettings::OnFrameLabel(const char* label) {
  CKD_ZVContainer::OnFrameLabel(label);
  const int32_t area = s_iRememberedArea;
  // Only the "FRM_NAV_EN" label starts the reopening, and only when the remembered area is a valid
  // index.
  if (!label || std::strcmp(label, "FRM_NAV_EN") != 0 || area < 0 || area >= kAreas) return;
  // Back in the set-up: the area the player left opens again.
  SetCurrentTab(area);
  CKD_ZTransitionMng* transitions = m_poMovie ? m_poMovie->GetTransitionMng() : nullptr;
  if (!transitions) return;
  // Confirm is added before the area's button. The button's name is one OnTransition looks up, so
  // the reopened area is recorded again like one the player entered.
  transitions->AddTransition("PCBTN_confirm", 40, nullptr);
  transitions->AddTransition(kSetupAreas[area].button, 40, nullptr);
}

void CVOS_ZVBoxBikeSettings::OnObjectBound(CKD_ZPlacedObj* object) {
  // The focus starts on the first tab as its look arrives; later it
  // follows the player.
  const int current = GetCurrentTab();
  // An existing focus is left alone, so a look that arrives later cannot pull the player away from
  // where they are.
  if (!object || current < 0 || !m_poNavigation || m_poNavigation->GetFocus()) return;
  CKD_ZOTextButton& look = TabButton(current).Current();
  // Acts only for the object of the current tab's present look, and only once that look has a
  // navigation object to focus.
  if (look.GetPlacedObj() == object && look.GetNavigationObj()) m_poNavigation->SetFocus(look.GetNavigationObj());
}

bool CVOS_ZVBoxBikeSettings::OnInput(const SInputMessage* message) {
  // The area is forgotten before the container handles the cancel, so nothing the container does
  // in answer can still find it.
  if (message && message->action == CKD_ZInputMng::kCancel) ForgetArea();
  return CKD_ZVContainer::OnInput(message);
}
