/*
 * Shows saved bike set-ups in a scrolling window of rows and turns a press on a row into a save,
 * load or delete event. The constructor picks the slot type from the player's bike and a first
 * slot to focus; ShowSlots then redraws the arrows, details and rows from the slot headers.
 * Selection changes, refreshes and finished scrolls all come back to ShowSlots. A scroll starts in
 * RequestScroll and ends in OnFrameLabel, with navigation locked in between. A press selects the
 * slot in the slot manager before the event is requested.
 */
#include "gamelib/menus/box/CVOS_ZVMCTabBikeSlots.h"

#include <cstdio>

#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/roster/CDB_VehicleSettingsMng.h"
#include "gamelib/files/saves/SHeaderBikeSettings.h"
#include "gamelib/files/saves/SavingSupport.h"
#include "gamelib/files/saves/SlotMng.h"
#include "gamelib/menus/base/MenuSaveFront.h"
#include "gamelib/menus/box/CVOS_ZVBoxBikeSettingsTab.h"
#include "gamelib/menus/champ/CVOS_ZVTabChampLoadSave.h"
#include "gamelib/menus/modes/CKD_ZVTabCarousel.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZStrings.h"
#include "libs/plyxplayer/ZTransition.h"

namespace {

// In the order of eText, since the constructor names the texts by index.
constexpr const char* kSlotTextNames[CVOS_ZVMCTabBikeSlots::kTexts] = {
    "TXT_time_save", "TXT_data_save", "TXT_track", "TXT_team_sel", "TXT_weather", "TXT_info_dati"};
// The description and confirm-label columns of each kind.
constexpr uint16_t kSlotKindColumn[3] = {1, 0, 2};
// Indexed by kind like the columns above, so save, load and delete must stay 0, 1 and 2.
constexpr const char* kSlotKindEvent[3] = {"SAVE_PROFILE", "LOAD_PROFILE", "DELETE"};

// Gives -1 when the database, the settings manager or the player's record is missing, so the
// caller always has a number to make a slot type from.
int32_t PlayerBikeRecord() {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  CDB_VehicleSettingsMng* bikes = db ? db->m_poVehicleSettings : nullptr;
  CDB_VehicleSettings* record = CVOS_ZVBoxBikeSettingsTab::PlayerBikeSettings();
  return bikes && record ? bikes->IndexOf(record) : -1;
}

}  // namespace

// A kind above kDelete becomes kSave, which keeps m_uKind a valid index into the two kind tables.
CVOS_ZVMCTabBikeSlots::CVOS_ZVMCTabBikeSlots(CKD_ZFlashFile* movie, uint8_t kind)
    : CKD_ZVTabView(movie), m_uKind(kind <= kDelete ? kind : static_cast<uint8_t>(kSave)) {
  for (int t = 0; t < kTexts; ++t) {
    m_aoTexts[t].SetName(kSlotTextNames[t]);
    m_aoTexts[t].SetId("EMPTY_STRING", 1);
  }
  // Set after the loop, which gave this text the empty entry as well.
  m_aoTexts[kInfo].SetId("BIKE_SETTINGS_SAVE_LABEL", 0);
  // The arrows show where the list can go; the focus never rests on them.
  for (CKD_ZOMultiStateTextButton* arrow : {&m_oUp, &m_oDown}) {
    arrow->SetEnabled(false);
    AddPlugin(arrow);
  }
  // A click on an arrow moves as up or down do.
  ClickStandsFor(m_oUp, CKD_ZInputMng::kPovUp);
  ClickStandsFor(m_oDown, CKD_ZInputMng::kPovDown);
  for (int r = 0; r < kRows; ++r) {
    char name[32];  // room for any int
    std::snprintf(name, sizeof name, "BTN_opt%d", r + 1);
    m_aoRows[r].SetName(name);
    // Rows 0 and kRows - 1 are the edge rows: they stay disabled except while a scroll brings a
    // slot in through them.
    m_aoRows[r].SetTextName("TXT_op_value");
    // An empty slot keeps its place in the list: its look takes the focus.
    m_aoRows[r].SetEnabled(r != 0 && r != kRows - 1);
    AddControl(&m_aoRows[r]);
    AddPlugin(&m_aoRows[r]);
  }
  // The type is chosen once here, so the tab keeps to the bike the player had when it was built.
  m_uType = CKD_BikeSettingsSlotWindow::SlotType(PlayerBikeRecord());
  int32_t loaded = -1;
  if (CKD_SlotMng* slots = Slots()) {
    slots->SelectType(m_uType);
    loaded = slots->GetLoadedSlot();
  }
  // Header values are checked before use: the window clamps the slot.
  m_oWindow.SetTop(CKD_BikeSettingsSlotWindow::InitialTop(m_uKind == kSave, loaded));
  // The conditional applies to the whole "or" chain: saving, no loaded slot or one outside the
  // window's range gives 0. With fifteen slots, a loaded 14 is kept and 15 becomes 0.
  m_iPendingSlot = m_uKind == kSave || loaded < 0 || loaded >= CKD_BikeSettingsSlotWindow::kSlots ? 0 : loaded;
  m_oRemainingTime.SetActive(false);
  Info().SetId("MC_SETT_DESCRIPTION", kSlotKindColumn[m_uKind]);
  PcButton(kConfirm).SetEnabled(true);
  PcButton(kBack).SetEnabled(true);
  ShowSlots(m_oWindow.GetTop() + 1);
}

CKD_SlotMng* CVOS_ZVMCTabBikeSlots::Slots() const {
  CVOS_SavingSupport* support = KD_GetMenuSaveFront();
  return support ? support->GetSlotManager(kSaveKind) : nullptr;
}

// The range is tested before the slot is narrowed to 16 bits. A missing manager, a bad slot or a
// header of another class all give null, so callers need one test.
const CKD_SHeaderBikeSettings* CVOS_ZVMCTabBikeSlots::Header(int32_t slot) const {
  CKD_SlotMng* slots = Slots();
  if (!slots || slot < 0 || slot >= CKD_BikeSettingsSlotWindow::kSlots) return nullptr;
  return dynamic_cast<const CKD_SHeaderBikeSettings*>(slots->GetSlotHeader(m_uType, static_cast<int16_t>(slot)));
}

bool CVOS_ZVMCTabBikeSlots::IsUsed(int32_t slot) const {
  const CKD_SHeaderBikeSettings* h = Header(slot);
  return h && h->m_bUsed;
}

// Compares the navigation focus with each row's current look, so it must be asked before a redraw
// that may change the rows' states. Gives -1 when the focus is elsewhere or there is no
// navigation.
int CVOS_ZVMCTabBikeSlots::FocusedRow() const {
  CKD_ZNavigationObj* focus = m_poNavigation ? m_poNavigation->GetFocus() : nullptr;
  for (int r = 0; focus && r < kRows; ++r)
    if (const_cast<CKD_ZOMultiStateTextButton&>(m_aoRows[r]).Current().GetNavigationObj() == focus) return r;
  return -1;
}

// False means the focus was not moved: a bad row, no navigation, or a row whose current look has
// no navigation object. HonourPendingSlot relies on this to try again later.
bool CVOS_ZVMCTabBikeSlots::FocusRow(int row) {
  if (row < 0 || row >= kRows || !m_poNavigation) return false;
  CKD_ZNavigationObj* look = m_aoRows[row].Current().GetNavigationObj();
  if (!look) return false;
  m_poNavigation->SetFocus(look);
  return true;
}

// n is one more than the slot whose details are shown, and zero or less leaves the page as it is.
// For row r the callers pass top + r - 1, which is the slot top + r - 2 that the loop below puts
// on that row.
void CVOS_ZVMCTabBikeSlots::ShowSlots(int32_t n) {
  if (n <= 0) return;
  const int32_t top = m_oWindow.GetTop();
  if (m_oWindow.UpVisible()) m_oUp.RefreshStates(); else m_oUp.ResetStates();
  if (m_oWindow.DownVisible()) m_oDown.RefreshStates(); else m_oDown.ResetStates();
  const int32_t shown = n - 1;
  // A slot past the end becomes -1, which IsUsed refuses, so h is null and the details are shown
  // without a header. With fifteen slots, n = 16 would be slot 15 and so gives -1.
  m_iShown = shown < CKD_BikeSettingsSlotWindow::kSlots ? shown : -1;
  const CKD_SHeaderBikeSettings* h = IsUsed(m_iShown) ? Header(m_iShown) : nullptr;
  // Loading and deleting offer the confirm button only over a used slot; saving may also take an
  // empty one.
  if (m_uKind != kSave) PcButton(kConfirm).SetVisible(h != nullptr);
  CVOS_ZVTabChampLoadSave::ShowSlotDetails(
      {&m_aoTexts[kTime], &m_aoTexts[kDate], &m_aoTexts[kTrack], &m_aoTexts[kTeam], &m_aoTexts[kWeather]}, h, 1);
  for (int r = 0; r < kRows; ++r) {
    CKD_ZOMultiStateTextButton& row = m_aoRows[r];
    // With top = 3, rows 0 to 7 stand for slots 1 to 8. Near the start of the list the first rows
    // give negative slots, which count as unused and get the empty label.
    const int32_t slot = top + r - 2;
    // Rows after the last slot are not shown at all.
    if (slot >= CKD_BikeSettingsSlotWindow::kSlots) {
      row.ResetStates();
      continue;
    }
    const CKD_SHeaderBikeSettings* rowHeader = IsUsed(slot) ? Header(slot) : nullptr;
    CKD_ZTextEntry label;
    if (rowHeader)
      CVOS_ZVTabChampLoadSave::ShowSlotText(label, rowHeader->m_oTrack);
    else
      label.SetId("EMPTY_STRING", 1);
    row.SetText(label);
    const bool open = m_uKind == kSave || rowHeader;
    // A disabled row is still refreshed below, so an empty slot stays visible when loading or
    // deleting.
    row.SetState(open ? CKD_ZOMultiStateObject::kNormal : CKD_ZOMultiStateObject::kDisabled);
    row.RefreshStates();
  }
}

// The focused row is read before ShowSlots sets the row states. Without one, n = top describes row
// 1, the row that loading and deleting focus next.
void CVOS_ZVMCTabBikeSlots::Refresh() {
  const int row = FocusedRow();
  ShowSlots(row < 0 ? m_oWindow.GetTop() : m_oWindow.GetTop() + row - 1);
  if (m_uKind != kSave) FocusRow(1);
}

bool CVOS_ZVMCTabBikeSlots::BeginEdit() {
  CKD_ZVTabView::BeginEdit();
  PcButton(kConfirm).SetTextKey("MC_BTN_CONFIRM", kSlotKindColumn[m_uKind]);
  ShowSlots(m_oWindow.GetTop() + 1);
  // The focus starts on the slot loaded last (the first slot for saving).
  HonourPendingSlot();
  return true;
}

// Takes the pending slot only when it lies on an inner row, 1 to kRows - 2, that accepts the
// focus. Otherwise the slot stays pending and the next finished scroll tries again; once honoured
// it is cleared, so later scrolls leave the focus alone.
bool CVOS_ZVMCTabBikeSlots::HonourPendingSlot() {
  if (m_iPendingSlot < 0) return false;
  const int row = m_oWindow.SlotRow(m_iPendingSlot);
  if (row <= 0 || row >= kRows - 1 || !FocusRow(row)) return false;
  ShowSlots(m_iPendingSlot + 1);
  m_iPendingSlot = -1;
  return true;
}

void CVOS_ZVMCTabBikeSlots::OnSelectionChanged(CKD_ZNavigationObj* selection) {
  // The details follow the focused row.
  for (int r = 0; selection && r < kRows; ++r)
    if (m_aoRows[r].Current().GetNavigationObj() == selection) {
      // With top = 4, row 2 passes 5 and shows slot 4, the one drawn on that row.
      ShowSlots(m_oWindow.GetTop() + r - 1);
      return;
    }
}

// Starts one scroll and refuses another until it ends. An arrow that cannot show its press also
// refuses, before anything has been locked or changed.
bool CVOS_ZVMCTabBikeSlots::RequestScroll(bool up) {
  if (m_bScrolling) return false;
  CKD_ZOMultiStateTextButton& arrow = up ? m_oUp : m_oDown;
  if (!arrow.Current().ShowPressed(true)) return false;
  if (m_poNavigation) m_poNavigation->SetLocked(true);
  // Must be set before the clip is played: without a clip OnFrameLabel is called directly, and it
  // ignores the label unless a scroll is running.
  m_bScrolling = true;
  m_bScrollUp = up;
  // The edge row on the side the list moves from is enabled for the scroll; OnFrameLabel disables
  // it again.
  m_aoRows[up ? 0 : kRows - 1].SetEnabled(true);
  // The list clip plays the slots sliding in; without one it moves at once.
  if (!KD_PlaySwapClip(GetFlashFile(), "MOV_list", up ? "FRM_scroll_up" : "FRM_scroll_down")) OnFrameLabel("FRM_start");
  return true;
}

// While editing, up and down are handled here on the press, and their release does nothing.
// Neither reaches the base class, so the list moves and not the focus.
bool CVOS_ZVMCTabBikeSlots::OnInput(const SInputMessage* message) {
  if (!message || !m_bEditing) return CKD_ZVTabView::OnInput(message);
  switch (message->action) {
    case CKD_ZInputMng::kPovUp:
    case CKD_ZInputMng::kJoy1Up:
      if (!message->released) RequestScroll(true);
      return false;
    case CKD_ZInputMng::kPovDown:
    case CKD_ZInputMng::kJoy1Down:
      if (!message->released) RequestScroll(false);
      return false;
    default:
      return CKD_ZVTabView::OnInput(message);
  }
}

// Ends a scroll: unlocks navigation, moves the window and redraws. When saving, the details follow
// the focused row, which now holds another slot; when loading or deleting, they go to row 1 and so
// does the focus, unless the pending slot takes it.
void CVOS_ZVMCTabBikeSlots::OnFrameLabel(const char* label) {
  // The clip also passes its start label when it is first placed: only a
  // running scroll moves the list.
  if (m_bScrolling && label && ZEqualNoCase(label, "FRM_start")) {
    m_bScrolling = false;
    if (m_poNavigation) m_poNavigation->SetLocked(false);
    if (m_bScrollUp) {
      m_oWindow.ScrollUp();
      m_aoRows[0].SetEnabled(false);
    } else {
      m_oWindow.ScrollDown();
      m_aoRows[kRows - 1].SetEnabled(false);
    }
    const int row = FocusedRow();
    ShowSlots(row < 0 || m_uKind != kSave ? m_oWindow.GetTop() : m_oWindow.GetTop() + row - 1);
    if (!HonourPendingSlot() && m_uKind != kSave) FocusRow(1);
  }
  CKD_ZVTabView::OnFrameLabel(label);
}

// The first member that binds the object keeps it; the base class sees what is left.
bool CVOS_ZVMCTabBikeSlots::RegisterObj(CKD_ZPlacedObj* object) {
  for (CVOS_ZOText& t : m_aoTexts)
    if (t.Bind(object)) return true;
  if (m_oRemainingTime.Bind(object)) return true;
  return CKD_ZVTabView::RegisterObj(object);
}

int CVOS_ZVMCTabBikeSlots::OnTransition(SKD_ZTransition* transition) {
  if (!transition) return 0;
  for (int r = 0; r < kRows; ++r) {
    CKD_ZPlacedObj* look = m_aoRows[r].Current().GetPlacedObj();
    // Matching uses the row's current look, the one a press can come from.
    if (!look || !transition->IsForObject(look)) continue;
    const int32_t slot = m_oWindow.RowSlot(r);
    CKD_SlotMng* slots = Slots();
    // Loading and deleting take only a used slot.
    if (slot >= 0 && slots && (m_uKind == kSave || IsUsed(slot))) {
      // The slot must be selected before the event is requested, as the event's name carries no
      // slot.
      slots->SelectSlot(m_uType, static_cast<int16_t>(slot));
      RequestTransition(kSlotKindEvent[m_uKind]);
    }
    // A press on a row ends here even when its slot was refused, so the base class does not act on
    // it.
    return 0;
  }
  for (CKD_ZOMultiStateTextButton* arrow : {&m_oUp, &m_oDown}) {
    CKD_ZPlacedObj* look = arrow->Current().GetPlacedObj();
    if (look && transition->IsForObject(look)) return 0;
  }
  if (ZEqualNoCase(transition->name, "REFRESH")) {
    Refresh();
    return 0;
  }
  return CKD_ZVTabView::OnTransition(transition);
}
