/*
 * Lets the player rebind the actions of the keyboard or a connected pad and take the changes back
 * on leaving. BeginEdit takes a snapshot of the action maps, and a confirm press on a row starts a
 * capture. GameFrame steps the capture until the pressed input is released, which then binds it or
 * swaps two actions; Update gives the row its look and focus back. Leaving with changes raises
 * "CONFIRM_CONF", and OnTransition keeps or restores the bindings according to the answer before
 * Finish sends the confirm press again.
 */
#include "gamelib/menus/options/CVOS_ZVTabOptControllerPC.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/runtime/InputData.h"
#include "engine/runtime/InputManager.h"
#include "gamelib/menus/options/IKD_OptionsServices.h"
#include "libs/genericlib/GenericReport.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZNavigationObj.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "libs/plyxplayer/ZTransition.h"
#include "libs/plyxplayer/ZTransitionMng.h"
#include "orv/Hash.h"

namespace {

constexpr const char* kControllerMap = "GameActionMap";
// ReadDown counts up to this in an array of kInputs entries, so it must not exceed kInputs.
constexpr int kControllerPadInputs = 79;
constexpr int kControllerKeyInputs = CVOS_ZVTabOptControllerPC::kInputs;

// The position in the table is the action's number. It also indexes m_aoRows, m_aoPressed and
// m_aiCodes, and kShiftUp has to name the gear-up row, so reordering the table affects all of
// them.
struct SControllerRow {
  const char* action;
  const char* button;
  const char* pressed;
};

// A row without a button of its own carries "BTN_UNUSED", a name no movie
// object has: it is never bound, and its action can still be a partner.
const SControllerRow kControllerRows[CVOS_ZVTabOptControllerPC::kActions] = {
    {"ACCELERATE", "BTN_ACCELLERATE", "BTN_ACCELLERATE_SEL"},
    {"FRONTBRAKE", "BTN_FRONTBRAKE", "BTN_FRONTBRAKE_SEL"},
    {"REVERSE", "BTN_REVERSE", "BTN_REVERSE_SEL"},
    {"LEFT", "BTN_STEER_LEFT", "BTN_STEER_LEFT_SEL"},
    {"RIGHT", "BTN_STEER_RIGHT", "BTN_STEER_RIGHT_SEL"},
    {"SHIFTUP", "BTN_GEAR_UP", "BTN_GEAR_UP_SEL"},
    {"SHIFTDOWN", "BTN_GEAR_DOWN", "BTN_GEAR_DOWN_SEL"},
    {"REARBRAKE", "BTN_REARBRAKE", "BTN_REARBRAKE_SEL"},
    {"DRIVER_UP", "BTN_RIDER_UP", "BTN_RIDER_UP_SEL"},
    {"DRIVER_DOWN", "BTN_RIDER_DOWN", "BTN_RIDER_DOWN_SEL"},
    {"GESTURE", "BTN_UNUSED", "BTN_UNUSED"},
    {"CAMERA_LEFT", "BTN_UNUSED", "BTN_UNUSED"},
    {"CAMERA_RIGHT", "BTN_UNUSED", "BTN_UNUSED"},
    {"CAMERA_BACK", "BTN_REAR_VIEW", "BTN_REAR_VIEW_SEL"},
    {"CAMERA_CYCLE", "BTN_CHANGECAM", "BTN_CHANGECAM_SEL"},
    {"GOTO_PAUSE", "BTN_PAUSE", "BTN_PAUSE_SEL"},
    {"SHOW_RACE_INFO", "BTN_INFO_BOX", "BTN_INFO_BOX_SEL"},
    {"ALT_LEFT", "BTN_UNUSED", "BTN_UNUSED"},
    {"ALT_RIGHT", "BTN_UNUSED", "BTN_UNUSED"},
    {"ALT_DRIVER_UP", "BTN_UNUSED", "BTN_UNUSED"},
    {"ALT_DRIVER_DOWN", "BTN_UNUSED", "BTN_UNUSED"},
};

// Compares without regard to ASCII case and over the full length, so "TAB_YES" and "TAB_CONF_YES"
// stay distinct. A null transition matches nothing.
bool ControllerNameIs(const SKD_ZTransition* transition, const char* name) {
  if (!transition) return false;
  for (size_t i = 0;; ++i) {
    char a = transition->name[i], b = name[i];
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
    if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
    if (a != b) return false;
    if (!a) return true;
  }
}

// The first input of an action's first combination, or null.
const ORV::SInputDataFormat* FirstInput(const ORV::CGrowableArray<ORV::SInputButton>* combinations) {
  // Only this first input is shown on a row; further combinations of the action have no place on
  // the page.
  if (!combinations || combinations->empty() || (*combinations)[0].empty()) return nullptr;
  return (*combinations)[0][0];
}

}  // namespace

const char* CVOS_ZVTabOptControllerPC::ActionName(int action) { return kControllerRows[Action(action)].action; }

// The input manager finds actions by the hash of their name, so the names in the table must be
// those of the action map.
uint64_t CVOS_ZVTabOptControllerPC::ActionHash(int action) { return ORV::Hash64(ActionName(action)); }

CVOS_ZVTabOptControllerPC::CVOS_ZVTabOptControllerPC(CKD_ZFlashFile* movie)
    : CKD_ZVTabView(movie),
      m_oLayoutRow("BTN_assetto", "TXT_op_name", "OPTIONS_CONTROLLER_X360", 0),
      m_oLayout("BTN_dx", "BTN_sx", "TXT_config"),
      m_oDevice("BTN_dx", "BTN_sx", "TXT_config"),
      m_oFunc("TXT_func") {
  // Each action has two looks, the row and its "_SEL" twin with the text for a running capture.
  // The twin starts inactive, and BeginAssignment and ShowRow exchange the two.
  for (int a = 0; a < kActions; ++a) {
    m_aoRows[a].SetName(kControllerRows[a].button);
    m_aoRows[a].SetTextName("TXT_setup");
    m_aoPressed[a].SetName(kControllerRows[a].pressed);
    m_aoPressed[a].SetTextName("TXT_setup");
    m_aoPressed[a].SetTextKey("ASSIGNING_KEY", 0);
    m_aoPressed[a].SetActive(false);
  }
  m_oLayoutRow.Append(&m_oLayout);
  m_oLayoutClip.SetRow("MC_assetto", &m_oLayout);
  m_oLayout.SetKeyRange("CONTROLLER_X360_SETUP_NAMES", 2, 0, true, 0, 1, 1);
  m_oDeviceRow.SetName("BTN_config");
  m_oDeviceRow.SetTextName("TXT_ABC");
  m_oDeviceRow.SetTextKey("OPTIONS_CONTROLLER_DEVICE", 0);
  m_oDeviceRow.Append(&m_oDevice);
  m_oDeviceClip.SetRow("MC_config", &m_oDevice);
  // The keyboard, then the pads connected now, in pad order.
  m_aoDeviceNames[0].SetId("INPUT_DEVICES_NAMES", 0);
  if (ORV::CInputManager* input = OptionsServices().GetInputManager())
    for (int pad = 0; pad < 4; ++pad)
      if (input->IsDeviceConnected(ORV::eEngineInputDevice_Pads, pad)) {
        // Entry 0 is the keyboard, so the count goes up before it is used as an index. With pads 0
        // and 2 connected, entry 1 holds pad 0 and entry 2 holds pad 2, under names 1 and 3, and
        // the range below has three values.
        ++m_iPads;
        m_aoDeviceNames[m_iPads].SetId("INPUT_DEVICES_NAMES", static_cast<uint16_t>(pad + 1));
        m_aiDevicePads[m_iPads] = pad;
      }
  m_oDevice.SetTextRange(m_aoDeviceNames, m_iPads + 1, 0, false);
  for (CKD_ZOMultiStateTextButton* row : {&m_oLayoutRow, &m_oDeviceRow}) {
    AddControl(row);
    AddPlugin(row);
  }
  AddPlugin(&m_oLayoutClip);
  AddPlugin(&m_oDeviceClip);
  m_oFunc.SetId("CONTROLLER_OPTION_INFO", 0);
  Info().SetId("TAB_OPTIONS_CONTROLLER_DESC", 0);
  PcButton(kConfirm).SetEnabled(true);
  PcButton(kBack).SetEnabled(true);
  PcButton(kExtra2).SetEnabled(true);
  // The codes must be read before the texts, which are made from them.
  ReloadCodes();
  RefreshRowTexts();
}

int32_t CVOS_ZVTabOptControllerPC::DeviceOfValue(int32_t value) const {
  // The value selects the pad its name shows, whichever pads are missing
  // before it.
  return value >= 1 && value <= m_iPads ? m_aiDevicePads[value] : kKeyboardDevice;
}

// The inverse of DeviceOfValue. The keyboard, and a pad that was not connected when the page was
// built, both give 0, the keyboard's entry.
int32_t CVOS_ZVTabOptControllerPC::ValueOfDevice(int32_t device) const {
  for (int v = 1; v <= m_iPads; ++v)
    if (m_aiDevicePads[v] == device) return v;
  return 0;
}

bool CVOS_ZVTabOptControllerPC::InitWindow(int initParameter) {
  const bool result = CKD_ZVTabView::InitWindow(initParameter);
  // The list of names stays as the constructor made it; only the selected entry is brought up to
  // date with the device in use.
  m_oDevice.SetTextRange(m_aoDeviceNames, m_iPads + 1, ValueOfDevice(OptionsServices().GetInputDevice()), false);
  return result;
}

bool CVOS_ZVTabOptControllerPC::RegisterObj(CKD_ZPlacedObj* object) {
  if (m_oFunc.Bind(object)) return true;
  if (CKD_ZVTabView::RegisterObj(object)) return true;
  if (m_oLayoutClip.GetInterface().Bind(object) || m_oDeviceClip.GetInterface().Bind(object)) return true;
  for (int a = 0; a < kActions; ++a)
    if (m_aoRows[a].Bind(object) || m_aoPressed[a].Bind(object)) return true;
  return false;
}

void CVOS_ZVTabOptControllerPC::SetPcButtonsActive(bool active) {
  // The page has its own buttons besides those of its owner, and both sets are switched so that a
  // key being captured does not press one of them too. When the page is its own owner, once is
  // enough.
  for (ePcButton b : {kConfirm, kBack, kExtra2}) {
    m_aoPcButtons[b].SetActive(active);
    if (m_poOwner != this) m_poOwner->PcButton(b).SetActive(active);
  }
}

bool CVOS_ZVTabOptControllerPC::BeginEdit() {
  CKD_ZVTabView::BeginEdit();
  Reset();
  return true;
}

void CVOS_ZVTabOptControllerPC::Reset() {
  m_bFinished = m_bBindingsChanged = m_bAssigning = false;
  m_iChosen = m_iPartner = m_iCapturedInput = -1;
  m_oCaptured.clear();
  m_oFunc.SetId("CONTROLLER_OPTION_INFO", 0);
  // The switch holds 1 for the custom layout and 0 otherwise. CancelEdit compares with this value
  // to see whether the layout was moved during the visit.
  m_uSavedLayout = OptionsServices().GetLayout() == IKD_OptionsServices::kLayoutCustom ? 1 : 0;
  m_oLayout.SetKeyRange("CONTROLLER_X360_SETUP_NAMES", 2, m_uSavedLayout, true, 0, 1, 1);
  m_oLayout.ClearChanged();
  // The snapshot is taken before the player can change anything, since "TAB_CONF_NO" goes back to
  // exactly this state.
  TakeSnapshot();
  ReloadCodes();
  RefreshRowTexts();
}

void CVOS_ZVTabOptControllerPC::TakeSnapshot() {
  IKD_OptionsServices& services = OptionsServices();
  ORV::CInputManager* input = services.GetInputManager();
  m_iSnapshotDevice = services.GetInputDevice();
  if (!input) return;
  // The maps in their own order while their images are read.
  services.SwapInputDevice(0);
  for (int i = 0; i < kMaps; ++i) {
    m_abSnapshotTaken[i] = false;
    const int id = input->FindActionMap(kControllerMap, i);
    uint32_t size = 0;
    // The first call passes no buffer and only asks for the size; the second fills a buffer of
    // that size. A map that is missing or cannot be read stays marked as not taken, and
    // RestoreSnapshot leaves it alone. A size of zero counts as taken.
    if (id < 0 || !input->GetPrivateData(id, nullptr, &size)) continue;
    m_aSnapshot[i].assign(size, 0);
    m_abSnapshotTaken[i] = size == 0 || input->GetPrivateData(id, m_aSnapshot[i].data(), &size);
  }
  // The device in use is put back once the images are read, so taking the snapshot does not change
  // what the player is editing.
  services.SwapInputDevice(m_iSnapshotDevice);
}

void CVOS_ZVTabOptControllerPC::RestoreSnapshot() {
  IKD_OptionsServices& services = OptionsServices();
  ORV::CInputManager* input = services.GetInputManager();
  // The images were read with device 0 selected, so they must be written back under the same
  // selection; only then does the snapshot's device return. A map that fails is reported and the
  // loop goes on with the others.
  services.SwapInputDevice(0);
  for (int i = 0; input && i < kMaps; ++i) {
    const int id = input->FindActionMap(kControllerMap, i);
    if (id < 0 || !m_abSnapshotTaken[i]) continue;
    if (!input->SetPrivateData(id, m_aSnapshot[i].data(), static_cast<uint32_t>(m_aSnapshot[i].size())))
      GenericLib::Report("CVOS_ZVTabOptControllerPC::RestoreSnapshot", "bindings of map %d not restored", i);
  }
  services.SwapInputDevice(m_iSnapshotDevice);
  m_oDevice.SetTextRange(m_aoDeviceNames, m_iPads + 1, ValueOfDevice(m_iSnapshotDevice), false);
  // Setting the range is not the player's doing. With the mark left on, Update could take it for a
  // change of device and set m_bBindingsChanged again.
  m_oDevice.ClearChanged();
  m_bBindingsChanged = false;
}

void CVOS_ZVTabOptControllerPC::ReloadCodes() {
  ORV::CInputManager* input = OptionsServices().GetInputManager();
  for (int a = 0; a < kActions; ++a) {
    // The codes come from the live map and not from what was captured, so after a failed change
    // the row still shows the real binding. An action without an input gets code 0.
    const ORV::SInputDataFormat* first = input ? FirstInput(input->FindInputAction(kControllerMap, ActionHash(a), 0)) : nullptr;
    m_aiCodes[a] = first ? first->code : 0;
  }
}

void CVOS_ZVTabOptControllerPC::KeyName(int32_t code, CKD_ZTextEntry& out) {
  // The dictionaries' name of the engine's key first.
  if (const ORV::SInputDataFormat* key = code >= 0 && code < kControllerKeyInputs ? ORV::FindInputData(code, 0) : nullptr) {
    char name[64];
    // A key called KEYB_ESCAPE asks for "BUTTON_NAME_KEYB_ESCAPE". The prefix takes 12 characters
    // and the terminator one, so names of up to 51 characters fit; a longer one makes n reach 64
    // and skips the dictionary instead of looking up a cut key.
    const int n = std::snprintf(name, sizeof name, "BUTTON_NAME_%s", key->name ? key->name : "");
    CKD_ZPlayer* player = m_poMovie ? m_poMovie->GetPlayer() : nullptr;
    if (n > 0 && n < static_cast<int>(sizeof name) && player) {
      CKD_ZTextEntry keyed;
      keyed.SetId(name, 0);
      const char16_t* text = keyed.GetString(player);
      static const char16_t kUndefined[] = u"#UNDEF#";
      bool undefined = text != nullptr;
      // The terminator is compared as well, so only a text that is exactly the marker counts as
      // undefined. The loop stops at the first difference and so does not read past the end of a
      // shorter text.
      for (size_t i = 0; undefined && i < sizeof kUndefined / sizeof kUndefined[0]; ++i)
        undefined = text[i] == kUndefined[i];
      if (text && !undefined) {
        out.SetId(name, 0);
        return;
      }
    }
  }
  // Then the system's name of the key; "[?]" when it has none.
  char16_t system[128] = {};
  if (code >= 0 && code < kControllerKeyInputs && OptionsServices().GetSystemKeyName(code, system, 128)) {
    // Ends the text at 127 characters at the latest, even if the call filled the whole buffer.
    system[127] = 0;
    out.SetString(system, true);
    return;
  }
  out.SetString(u"[?]", true);
}

void CVOS_ZVTabOptControllerPC::RefreshRowTexts() {
  const bool pad = m_oDevice.GetValue() != 0;
  for (int a = 0; a < kActions; ++a) {
    // A pad's code is itself the index into the joystick names, with a negative one shown as entry
    // 0. A keyboard code needs the search in KeyName.
    if (pad)
      m_aoRowTexts[a].SetId("JOY_KEY_NAMES", static_cast<uint16_t>(m_aiCodes[a] < 0 ? 0 : m_aiCodes[a]));
    else
      KeyName(m_aiCodes[a], m_aoRowTexts[a]);
    m_aoRows[a].SetText(m_aoRowTexts[a]);
  }
}

bool CVOS_ZVTabOptControllerPC::DeviceRowFocused() {
  CKD_ZNavigationObj* look = m_oDeviceRow.Current().GetNavigationObj();
  return look && m_poNavigation && m_poNavigation->IsFocused(look);
}

bool CVOS_ZVTabOptControllerPC::BeginAssignment(int action) {
  if (m_bAssigning || action < 0 || action >= kActions) return false;
  // A row from the last capture may still be waiting for Update to give it its look back. It is
  // settled now, because later it would take the focus away from the new capture.
  ShowRow();
  m_bAssigning = true;
  m_iChosen = action;
  m_iPartner = m_iCapturedInput = -1;
  m_oCaptured.clear();
  m_bGivingUp = false;
  // Whatever is down now (the confirm that chose the row, a key held with
  // it) is not a press of the capture's.
  ReadDown(m_abActionDown, m_abInputDown);
  m_bEscapeDown = EscapeDown(OptionsServices().GetInputManager());
  SetPcButtonsActive(false);
  // Any rebinding makes the layout the player's own.
  m_iLayoutBeforeAssignment = m_oLayout.GetValue();
  // GiveUpAssignment returns to the value saved just above. The change mark is cleared because the
  // page moved the switch itself, and Update should not treat that as the player's step.
  if (m_oLayout.GetValue() == 0) {
    m_oLayout.SetKeyRange("CONTROLLER_X360_SETUP_NAMES", 2, 1, true, 0, 1, 1);
    m_oLayout.ClearChanged();
  }
  m_oFunc.SetId("CONTROLLER_OPTION_INFO", 1);
  m_aoRows[action].SetActive(false);
  m_aoPressed[action].SetActive(true);
  if (CKD_ZNavigationObj* look = m_aoPressed[action].GetNavigationObj())
    if (m_poNavigation) m_poNavigation->SetFocus(look);
  return true;
}

bool CVOS_ZVTabOptControllerPC::ConfirmEdit() {
  // The mark is set by Finish and used up here, so one confirm passes to the base class. Without
  // it, a confirm at most starts a capture on the focused row and returns false, which keeps the
  // page open.
  if (m_bFinished) {
    m_bFinished = false;
    return CKD_ZVTabView::ConfirmEdit();
  }
  if (m_bAssigning || DeviceRowFocused() || !m_poNavigation) return false;
  for (int a = 0; a < kActions; ++a) {
    CKD_ZNavigationObj* look = m_aoRows[a].GetNavigationObj();
    if (look && m_poNavigation->IsFocused(look)) {
      BeginAssignment(a);
      break;
    }
  }
  return false;
}

bool CVOS_ZVTabOptControllerPC::CancelEdit() {
  if (m_bAssigning) return false;
  // A moved layout switch counts as a change even when no key was rebound. The mark set below
  // stays on, so the next back press asks again even if the switch has been returned in the
  // meantime. The false answer keeps the edit open until the player has decided.
  if (m_bBindingsChanged || m_oLayout.GetValue() != m_uSavedLayout) {
    // The game flow asks whether to keep the changes and answers with
    // "TAB_CONF_YES" or "TAB_CONF_NO".
    m_bBindingsChanged = true;
    CKD_ZFlashFile* movie = m_poOwner->GetFlashFile();
    if (movie && movie->GetTransitionMng()) movie->GetTransitionMng()->AddTransition("CONFIRM_CONF", 100, nullptr);
    return false;
  }
  CKD_ZVTabView::CancelEdit();
  m_bBindingsChanged = false;
  return true;
}

// Stores the switch's value, 1 as custom and anything else as default. The codes are read again
// afterwards, because applying the settings can change the bindings behind the rows.
void CVOS_ZVTabOptControllerPC::StoreLayout(bool apply) {
  OptionsServices().SetLayout(m_oLayout.GetValue() == 1 ? IKD_OptionsServices::kLayoutCustom
                                                        : IKD_OptionsServices::kLayoutDefault);
  if (apply) OptionsServices().ApplySettings();
  ReloadCodes();
}

// Both callers run StoreLayout first, so the codes are current when the texts are drawn. The mark
// has to be set before the press is queued, since ConfirmEdit looks for it when the press comes
// back.
void CVOS_ZVTabOptControllerPC::Finish() {
  RefreshRowTexts();
  m_bFinished = true;
  // The container's confirm again: this time the page lets it through.
  CKD_ZFlashFile* movie = m_poOwner->GetFlashFile();
  if (movie && movie->GetTransitionMng())
    movie->GetTransitionMng()->AddTransition("PCBTN_CONFIRM", 60, m_poOwner->PcButton(kConfirm).GetPlacedObj());
}

int CVOS_ZVTabOptControllerPC::OnTransition(SKD_ZTransition* transition) {
  // During a capture the transitions are swallowed, because the keys pressed then are meant for
  // the binding.
  if (m_bAssigning || !transition) return 0;
  // The step back is the options page's around this one: it ends the edit,
  // or first asks whether to keep changed keys. This page's own back
  // button, pressed by the same key, must not reach the game flow, which
  // takes it as leaving the options and holds this page's input off for
  // good (after Cancel on the question the rows no longer answered).
  CKD_ZPlacedObj* back = m_aoPcButtons[kBack].GetPlacedObj();
  if (m_poOwner != this && back && transition->IsForObject(back)) return 0;
  if (ControllerNameIs(transition, "PCBTN_EXTRA2")) {
    RequestTransition("DEFCTRL_CONF");
    return 0;
  }
  // The default layout is stored and applied before the scripts are loaded again. The codes are
  // then read a second time, as the reading inside StoreLayout came before the reload and would
  // leave old keys on the rows.
  if (ControllerNameIs(transition, "TAB_YES")) {
    m_oLayout.SetKeyRange("CONTROLLER_X360_SETUP_NAMES", 2, 0, true, 0, 1, 1);
    StoreLayout(true);
    OptionsServices().ReloadGameScripts();
    ReloadCodes();
    RefreshRowTexts();
    return 0;
  }
  if (ControllerNameIs(transition, "TAB_CONF_YES")) {
    StoreLayout(true);
    // The bindings are already in the maps; this marks the settings as changed.
    OptionsServices().SetSettingsChanged();
    Finish();
    return 0;
  }
  if (ControllerNameIs(transition, "TAB_CONF_NO")) {
    m_oLayout.SetKeyRange("CONTROLLER_X360_SETUP_NAMES", 2, m_uSavedLayout, true, 0, 1, 1);
    // The order matters: the switch goes back first because StoreLayout reads it, and the snapshot
    // is restored before StoreLayout reads the codes, so that the rows show the old keys again.
    // The page then closes through Finish, just as it does for a yes.
    RestoreSnapshot();
    StoreLayout(false);
    Finish();
    return 0;
  }
  // These answers change nothing. The edit goes on with its changes, and the next back press asks
  // again.
  if (ControllerNameIs(transition, "TAB_NO") || ControllerNameIs(transition, "TAB_CONF_CANCEL")) return 0;
  // The confirm press on a row chooses its action: the press is the
  // page's, it neither confirms the page nor reaches the game flow.
  for (int a = 0; a < kActions; ++a) {
    CKD_ZPlacedObj* row = m_aoRows[a].GetPlacedObj();
    if (!row || !transition->IsForObject(row)) continue;
    m_bConfirmPending = false;
    BeginAssignment(a);
    return 0;
  }
  return CKD_ZVTabView::OnTransition(transition);
}

bool CVOS_ZVTabOptControllerPC::OnInput(const SInputMessage* message) {
  if (!message) return !m_bAssigning;
  const int a = message->action;
  // On the device row, confirm and start go to the base class as ordinary input, before the
  // confirm sound is silenced for the binding rows.
  if ((a == CKD_ZInputMng::kOk || a == CKD_ZInputMng::kStart) && DeviceRowFocused())
    return CKD_ZVTabView::OnInput(message);
  if (a == CKD_ZInputMng::kOk) m_aoPcButtons[kConfirm].SilenceNextSound();
  if (m_bAssigning) return false;
  // Moving up from the gear-up row is steered by hand to the device row. Both looks of the row are
  // tested, as either may hold the focus, and a release is ignored so that one press moves once.
  if ((a == CKD_ZInputMng::kPovUp || a == 6 || a == 12) && !message->released && m_poNavigation) {
    CKD_ZNavigationObj* gearUp = m_aoRows[kShiftUp].GetNavigationObj();
    CKD_ZNavigationObj* gearUpPressed = m_aoPressed[kShiftUp].GetNavigationObj();
    if ((gearUp && m_poNavigation->IsFocused(gearUp)) || (gearUpPressed && m_poNavigation->IsFocused(gearUpPressed))) {
      if (CKD_ZNavigationObj* device = m_oDeviceRow.Current().GetNavigationObj()) m_poNavigation->SetFocus(device);
      return false;
    }
  }
  return CKD_ZVTabView::OnInput(message);
}

bool CVOS_ZVTabOptControllerPC::ChangeAction(int action, const ORV::CGrowableArray<ORV::SInputButton>& inputs) {
  ORV::CInputManager* input = OptionsServices().GetInputManager();
  if (input && input->ChangeInputAction(kControllerMap, ActionHash(action), 0, inputs)) return true;
  // The row goes on showing what the map really has (the codes are read
  // back from it after every change).
  GenericLib::Report("CVOS_ZVTabOptControllerPC::ChangeInputAction", "%s not rebound", ActionName(action));
  return false;
}

void CVOS_ZVTabOptControllerPC::CompleteAssignment() {
  m_bBindingsChanged = true;
  m_bAssigning = false;
  SetPcButtonsActive(true);
  m_iCapturedInput = -1;
  ORV::CInputManager* input = OptionsServices().GetInputManager();
  // Without a partner the pressed input set off none of the table's actions, so it simply replaces
  // the chosen action's inputs.
  if (m_iPartner < 0) {
    ChangeAction(m_iChosen, m_oCaptured);
    m_oCaptured.clear();
  } else if (input) {
    // Copies: each change replaces the list the other came from.
    const ORV::CGrowableArray<ORV::SInputButton>* chosen = input->FindInputAction(kControllerMap, ActionHash(m_iChosen), 0);
    const ORV::CGrowableArray<ORV::SInputButton>* partner = input->FindInputAction(kControllerMap, ActionHash(m_iPartner), 0);
    const ORV::CGrowableArray<ORV::SInputButton> chosenInputs = chosen ? *chosen : ORV::CGrowableArray<ORV::SInputButton>();
    const ORV::CGrowableArray<ORV::SInputButton> partnerInputs = partner ? *partner : ORV::CGrowableArray<ORV::SInputButton>();
    // With ACCELERATE on A and FRONTBRAKE on B, choosing ACCELERATE and pressing B makes
    // FRONTBRAKE the partner: ACCELERATE gets B and FRONTBRAKE gets A, so neither action is left
    // without a key. Pressing the chosen action's own key leaves the map as it is.
    if (m_iPartner != m_iChosen) {
      ChangeAction(m_iChosen, partnerInputs);
      ChangeAction(m_iPartner, chosenInputs);
    }
    m_iPartner = -1;
  }
  ReloadCodes();
  RefreshRowTexts();
  m_oFunc.SetId("CONTROLLER_OPTION_INFO", 0);
  // The row takes its look and the focus back on the movie's next step,
  // as every change of look does.
  m_iRowToShow = m_iChosen;
}

// Ends a capture without touching the map or m_bBindingsChanged, so a row that was only tried does
// not cause the question on leaving. The layout is put back only if BeginAssignment had switched
// it.
void CVOS_ZVTabOptControllerPC::GiveUpAssignment() {
  m_bAssigning = false;
  m_bGivingUp = false;
  SetPcButtonsActive(true);
  m_iPartner = m_iCapturedInput = -1;
  m_oCaptured.clear();
  if (m_oLayout.GetValue() != m_iLayoutBeforeAssignment) {
    m_oLayout.SetKeyRange("CONTROLLER_X360_SETUP_NAMES", 2, m_iLayoutBeforeAssignment, true, 0, 1, 1);
    m_oLayout.ClearChanged();
  }
  m_oFunc.SetId("CONTROLLER_OPTION_INFO", 0);
  m_iRowToShow = m_iChosen;
}

bool CVOS_ZVTabOptControllerPC::EscapeDown(ORV::CInputManager* input) {
  const ORV::SInputDataFormat* escape = ORV::FindInputDataByName("KEYB_ESCAPE");
  // Escape is read directly and not through an action, so it backs out whichever device is being
  // edited.
  return input && escape && ORV::CInputManager::GetButtonState(escape, 0, nullptr, input) > kThreshold;
}

void CVOS_ZVTabOptControllerPC::ShowRow() {
  // A value of -1 means that no row is waiting. It is set again before the work below, so a row is
  // brought back once and later calls do not pull the focus to it.
  if (m_iRowToShow < 0) return;
  const int a = m_iRowToShow;
  m_iRowToShow = -1;
  m_aoRows[a].SetActive(true);
  m_aoPressed[a].SetActive(false);
  if (CKD_ZNavigationObj* look = m_aoRows[a].GetNavigationObj())
    if (m_poNavigation) m_poNavigation->SetFocus(look);
}

void CVOS_ZVTabOptControllerPC::ReadDown(bool actions[kActions], bool inputs[kInputs]) {
  // Both arrays are cleared first, so without an input manager everything reads as up.
  std::fill(actions, actions + kActions, false);
  std::fill(inputs, inputs + kInputs, false);
  ORV::CInputManager* input = OptionsServices().GetInputManager();
  if (!input) return;
  const int map = input->FindActionMap(kControllerMap, 0);
  for (int a = 0; a < kActions && map >= 0; ++a) {
    const ORV::SInputAction* action = input->GetActionByHash(map, ActionHash(a));
    actions[a] = action && action->value > kThreshold;
  }
  const bool pad = m_oDevice.GetValue() != 0;
  // A pad is read at the physical device its map is tied to, while the keyboard is read at index
  // 0.
  const int padIndex = pad && map >= 0 ? input->GetPhysicalDevice(map) : 0;
  // Entries beyond the count stay false, which lets StepAssignment scan the whole array for either
  // device.
  const int count = pad ? kControllerPadInputs : kControllerKeyInputs;
  for (int i = 0; i < count; ++i) {
    const ORV::SInputDataFormat* data = ORV::FindInputData(i, pad ? ORV::eInputData_Pad : ORV::eInputData_Keyboard);
    inputs[i] = data && ORV::CInputManager::GetButtonState(data, pad ? padIndex : 0, nullptr, input) > kThreshold;
  }
}

void CVOS_ZVTabOptControllerPC::StepAssignment() {
  if (!m_bAssigning) return;
  bool actions[kActions], inputs[kInputs];
  ReadDown(actions, inputs);
  // Escape backs out of the row before it can be bound, or swap the pause
  // (whose key it is) onto the row; the row is given up once it is let go,
  // so its release reaches nothing either.
  const bool escape = EscapeDown(OptionsServices().GetInputManager());
  // Escape counts only as a new press and only while nothing has been captured. If it was already
  // down when the capture began, it must first be let go.
  if (escape && !m_bEscapeDown && m_iPartner < 0 && m_iCapturedInput < 0) m_bGivingUp = true;
  m_bEscapeDown = escape;
  if (m_bGivingUp) {
    // The last look is kept up to date here too, although no press is taken while the capture is
    // being given up.
    std::copy(actions, actions + kActions, m_abActionDown);
    std::copy(inputs, inputs + kInputs, m_abInputDown);
    if (!escape) GiveUpAssignment();
    return;
  }
  // A press is what went down since the last look, which every game frame
  // takes: the engine shows a tap down for one frame at least, and taps of
  // several keys one frame after another, in the order they came.
  if (m_iPartner < 0 && m_iCapturedInput < 0) {
    // Actions are looked at before raw inputs. A key that is already bound raises both, and it
    // must be found as a partner so that the keys are swapped; taken as a plain input, it would
    // end up on two actions. If several actions go down in the same frame, the lowest number wins.
    for (int a = 0; a < kActions && m_iPartner < 0; ++a)
      if (actions[a] && !m_abActionDown[a]) m_iPartner = a;
    const bool pad = m_oDevice.GetValue() != 0;
    for (int i = 0; i < kInputs && m_iPartner < 0 && m_iCapturedInput < 0; ++i) {
      // A press is an input that is down now and was up at the last look; keys held since the
      // capture began do not count.
      if (!inputs[i] || m_abInputDown[i]) continue;
      const ORV::SInputDataFormat* data = ORV::FindInputData(i, pad ? ORV::eInputData_Pad : ORV::eInputData_Keyboard);
      if (!data) continue;
      m_iCapturedInput = i;
      ORV::SInputButton combination;
      combination.push_back(data);
      m_oCaptured.clear();
      // The capture is stored as a list with one combination of one input, the form ChangeAction
      // expects.
      m_oCaptured.push_back(combination);
    }
  }
  std::copy(actions, actions + kActions, m_abActionDown);
  std::copy(inputs, inputs + kInputs, m_abInputDown);
  // The binding is made on release.
  if (m_iPartner >= 0 ? actions[m_iPartner] : m_iCapturedInput < 0 || inputs[m_iCapturedInput]) return;
  // For a free key: the first frame sees it go down and records it, the frames while it is held
  // return above, and the first frame that finds it up arrives here.
  CompleteAssignment();
}

void CVOS_ZVTabOptControllerPC::GameFrame(float dt) {
  CKD_ZVTabView::GameFrame(dt);
  // The capture is stepped only during an edit, and from the game's frame, so that a short tap is
  // not lost between two steps of the movie.
  if (m_bEditing) StepAssignment();
}

void CVOS_ZVTabOptControllerPC::Update(float dt) {
  CKD_ZVTabView::Update(dt);
  ShowRow();
  // The hint about the binding rows is switched off while the device row has the focus.
  m_oFunc.SetActive(!DeviceRowFocused());
  if (m_bEditing) {
    // The device is swapped at once, so that the codes read next are those of the newly chosen
    // one. It counts as a change, because the snapshot still names the old device and leaving must
    // offer the way back to it.
    if (m_oDevice.IsChanged()) {
      m_bBindingsChanged = true;
      OptionsServices().SwapInputDevice(DeviceOfValue(m_oDevice.GetValue()));
      ReloadCodes();
      RefreshRowTexts();
      m_oDevice.ClearChanged();
    }
  }
  // The refresh waits until the switch has rested for kLayoutSettle, so several quick steps lead
  // to a single redraw of the rows.
  if (m_oLayout.IsChanged() && m_oLayout.GetTimeSinceStep() >= kLayoutSettle) {
    m_oLayout.ClearChanged();
    RefreshRowTexts();
  }
}
