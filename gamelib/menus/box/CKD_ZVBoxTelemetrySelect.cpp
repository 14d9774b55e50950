/*
 * Shows a window of eight rows over the forty telemetry slots and turns a press on a row into a
 * request to the game flow. RefreshSlots reads the slot headers into the used and selectable flags
 * for the current mode, and ShowSlots draws rows, arrows and details from those flags, so it has
 * to run second. Scroll changes m_iCurrent, the slot that the focus, the details and a press all
 * refer to. Up and down do nothing until "REFRESH_VIEW" has set m_bReady.
 */
#include "gamelib/menus/box/CKD_ZVBoxTelemetrySelect.h"

#include <cstdio>

#include "gamelib/files/saves/SHeaderTelemetry.h"
#include "gamelib/files/saves/SaveHeaderSource.h"
#include "gamelib/files/saves/SaveHeaderStamps.h"
#include "gamelib/files/saves/SavingSupport.h"
#include "gamelib/files/saves/SlotMng.h"
#include "gamelib/menus/base/MenuPageOpenText.h"
#include "gamelib/menus/base/MenuSaveFront.h"
#include "gamelib/menus/champ/CVOS_ZVTabChampLoadSave.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZStrings.h"
#include "libs/plyxplayer/ZTransition.h"
#include "libs/plyxplayer/ZTransitionMng.h"

namespace {

// The telemetry saves' kind in the save front end.
constexpr int kTelemetrySaveKind = 4;

const CKD_SHeaderTelemetry* TelemetryHeader(CKD_SlotMng* slots, int slot) {
  const CKD_SlotHeader* h = slots ? slots->GetSlotHeader(CKD_ZVBoxTelemetrySelect::kSlotType, static_cast<int16_t>(slot))
                                  : nullptr;
  // The cast gives null for a missing header as well as for one of another type, so callers need a
  // single null check.
  return dynamic_cast<const CKD_SHeaderTelemetry*>(h);
}

}  // namespace

CKD_ZVBoxTelemetrySelect::CKD_ZVBoxTelemetrySelect(CKD_ZFlashFile* movie) : CVOS_ZView(movie) {
  for (CKD_ZOMultiStateTextButton* arrow : {&m_oUp, &m_oDown}) {
    arrow->SetEnabled(false);
    AddPlugin(arrow);
  }
  // A click on an arrow moves as up or down do.
  ClickStandsFor(m_oUp, CKD_ZInputMng::kPovUp);
  ClickStandsFor(m_oDown, CKD_ZInputMng::kPovDown);
  static const char* const kTextNames[kTexts] = {"TXT_track",     "TXT_title",     "TXT_weather",
                                                 "TXT_team_sel",  "TXT_info_dati", "TXT_data_save",
                                                 "TXT_lock_value1", "TXT_lock_value2", "TXT_time_save"};
  for (int t = 0; t < kTexts; ++t) {
    m_aoTexts[t].SetName(kTextNames[t]);
    m_aoTexts[t].SetId("EMPTY_STRING", 0);
  }
  if (CKD_SlotMng* slots = Slots()) {
    // GetLoadedSlot takes no slot type, so the type is selected before it is asked.
    slots->SelectType(kSlotType);
    const int16_t loaded = slots->GetLoadedSlot();
    m_iLoadedSlot = loaded < 0 ? 0 : loaded;
  }
  if (movie) movie->AddTextureLibrary("IconsTrackLogo.lib", true);
  for (int r = 0; r < kRows; ++r) {
    char name[32];  // room for any int
    std::snprintf(name, sizeof name, "BTN_slot%d", r + 1);
    m_aoRows[r].SetName(name);
    m_aoRows[r].SetTextName("TXT_op_value");
    m_aoRows[r].SetEnabled(true, CKD_ZOMultiStateObject::kNormal);
    m_aoRows[r].SetEnabled(true, CKD_ZOMultiStateObject::kDisabled);
    AddPlugin(&m_aoRows[r]);
  }
  m_oRemainingTime.SetActive(false);
  PcButton(kBack).SetEnabled(true);
}

// Prefers the manager of the telemetry kind and falls back on the selected one. The result is null
// without a save front end, so callers check it before use.
CKD_SlotMng* CKD_ZVBoxTelemetrySelect::Slots() const {
  CVOS_SavingSupport* support = KD_GetMenuSaveFront();
  if (!support) return nullptr;
  if (CKD_SlotMng* telemetry = support->GetSlotManager(kTelemetrySaveKind)) return telemetry;
  return support->GetSelectedSlotManager();
}

uint8_t CKD_ZVBoxTelemetrySelect::ModeOf(const char* text, uint8_t mode) {
  if (!text) return mode;
  if (ZEqualNoCase(text, "load")) return kLoad;
  if (ZEqualNoCase(text, "save")) return kSave;
  if (ZEqualNoCase(text, "delete")) return kDelete;
  return mode;
}

bool CKD_ZVBoxTelemetrySelect::InitWindow(int initParameter) {
  // The mode comes first because RefreshSlots decides by it which slots can be taken, and the
  // title uses its number as the text row. An unknown or missing text keeps the mode as it was,
  // kLoad on a new page.
  m_uMode = ModeOf(KD_TakePageOpenText(), m_uMode);
  RefreshSlots();
  m_aoTexts[kTitle].SetId("BOX_TELEMETRY_SELECT_MENU", m_uMode);
  const bool result = CVOS_ZView::InitWindow(initParameter);
  // The rows show the slots read so far from the start, so no label waits
  // for "REFRESH_VIEW" with nothing in it.
  ShowSlots();
  return result;
}

// Rebuilds both flag arrays from the headers and counts the free slots: with 3 used slots the
// texts show 37 free of 40. A missing manager or header makes a slot count as free.
void CKD_ZVBoxTelemetrySelect::RefreshSlots() {
  CKD_SlotMng* slots = Slots();
  SKD_TelemetryStamp now{0, 0, 0, 0};
  // Stays false when there is no header source or it has no stamp; then no slot can be loaded, as
  // there is nothing to match against.
  const bool current = KD_GetSaveHeaderSource() && KD_GetSaveHeaderSource()->GetTelemetryStamp(&now);
  int free = 0;
  for (int s = 0; s < kSlots; ++s) {
    const CKD_SHeaderTelemetry* h = TelemetryHeader(slots, s);
    m_abUsed[s] = h && h->m_bUsed;
    free += m_abUsed[s] ? 0 : 1;
    switch (m_uMode) {
      case kSave: m_abSelectable[s] = true; break;
      // Laps of another track or another rider cannot be compared.
      case kLoad:
        // The used flag is tested first because it is true only for a non-null header, which
        // guards the reads through h.
        m_abSelectable[s] = m_abUsed[s] && current && h->m_iTrackId == now.trackId && h->m_iRiderId == now.riderId;
        break;
      default: m_abSelectable[s] = m_abUsed[s]; break;
    }
  }
  m_aoTexts[kCapacity].SetNumber(kSlots, 0, 0);
  m_aoTexts[kFree].SetNumber(free, 0, 0);
}

void CKD_ZVBoxTelemetrySelect::ShowSlots() {
  // An arrow that cannot move the window is hidden in every look.
  if (m_iCurrent > 0) m_oUp.RefreshStates(); else m_oUp.ResetStates();
  if (m_iCurrent < kSlots - 1) m_oDown.RefreshStates(); else m_oDown.ResetStates();
  CKD_SlotMng* slots = Slots();
  for (int r = 0; r < kRows; ++r) {
    CKD_ZOMultiStateTextButton& row = m_aoRows[r];
    // Row 1 holds the current slot, so row 0 shows the one before it. With slot 0 current, row 0
    // gives -1 and is blank while row 7 shows slot 6; with slot 39 current, rows 2 to 7 are blank.
    const int s = m_iCurrent + r - 1;
    if (s < 0 || s >= kSlots) {
      row.SetState(CKD_ZOMultiStateObject::kDisabled);
      row.ResetStates();
      continue;
    }
    const CKD_SHeaderTelemetry* h = TelemetryHeader(slots, s);
    CKD_ZTextEntry label;
    // The header is fetched anew here while the flag dates from the last RefreshSlots, so both
    // must hold before the rider is read.
    if (m_abUsed[s] && h)
      CVOS_ZVTabChampLoadSave::ShowSlotText(label, h->m_oRider);
    else
      label.SetId("EMPTY_STRING", 1);
    row.SetText(label);
    row.SetState(m_abSelectable[s] ? CKD_ZOMultiStateObject::kNormal : CKD_ZOMultiStateObject::kDisabled);
    row.RefreshStates();
  }
  // An unused current slot passes a null header on to the details.
  const CKD_SHeaderTelemetry* h = m_abUsed[m_iCurrent] ? TelemetryHeader(slots, m_iCurrent) : nullptr;
  CVOS_ZVTabChampLoadSave::ShowSlotDetails(
      {&m_aoTexts[kTime], &m_aoTexts[kDate], &m_aoTexts[kTrack], &m_aoTexts[kTeam], &m_aoTexts[kWeather]}, h, 0);
  // The focus rests on the row of the current slot.
  CKD_ZNavigationObj* focus = m_aoRows[1].Current().GetNavigationObj();
  if (m_poNavigation && focus) m_poNavigation->SetFocus(focus);
}

// Without a movie or its transition manager the request is dropped silently.
void CKD_ZVBoxTelemetrySelect::Queue(const char* name, int code) {
  if (CKD_ZTransitionMng* transitions = m_poMovie ? m_poMovie->GetTransitionMng() : nullptr)
    transitions->AddTransition(name, code, nullptr);
}

void CKD_ZVBoxTelemetrySelect::Update(float dt) {
  CVOS_SavingSupport* support = KD_GetMenuSaveFront();
  // The request is queued on every update for as long as the device stays locked.
  if (support && support->IsDeviceLocked()) Queue("REFRESH", 60);
  CVOS_ZView::Update(dt);
}

bool CKD_ZVBoxTelemetrySelect::RegisterObj(CKD_ZPlacedObj* object) {
  if (m_oRemainingTime.Bind(object)) return true;
  for (CVOS_ZOText& t : m_aoTexts)
    if (t.Bind(object)) return true;
  return CVOS_ZView::RegisterObj(object);
}

void CKD_ZVBoxTelemetrySelect::Scroll(int by) {
  CKD_ZOMultiStateTextButton& arrow = by < 0 ? m_oUp : m_oDown;
  // Only an arrow that can show itself pressed moves the window.
  if (!arrow.Current().ShowPressed(true)) return;
  const int next = m_iCurrent + by;
  // The current slot stays within 0 to 39, which keeps the flag lookups in ShowSlots inside their
  // arrays.
  if (next < 0 || next >= kSlots) return;
  m_iCurrent = next;
  // The page's movie has no scrolling clip: the window moves at once.
  ShowSlots();
}

// The base view sees the message first and can end its handling by returning false. Releases are
// passed over, so one press scrolls once. Up and down return false even when the window could not
// move.
bool CKD_ZVBoxTelemetrySelect::OnInput(const SInputMessage* message) {
  if (!CVOS_ZView::OnInput(message)) return false;
  if (!m_bReady || !message || message->released) return true;
  switch (message->action) {
    case CKD_ZInputMng::kPovUp:
    case CKD_ZInputMng::kJoy1Up:
      Scroll(-1);
      return false;
    case CKD_ZInputMng::kPovDown:
    case CKD_ZInputMng::kJoy1Down:
      Scroll(1);
      return false;
    default: return true;
  }
}

int CKD_ZVBoxTelemetrySelect::OnTransition(SKD_ZTransition* transition) {
  if (!transition) return 0;
  if (ZEqualNoCase(transition->name, "REFRESH_VIEW")) {
    m_bReady = true;
    // The flags are read again before drawing, since the saves may differ from those seen when the
    // window opened.
    RefreshSlots();
    ShowSlots();
    return 0;
  }
  for (CKD_ZOMultiStateTextButton& row : m_aoRows) {
    CKD_ZPlacedObj* look = row.Current().GetPlacedObj();
    if (!look || !transition->IsForObject(look)) continue;
    // The focus rests on the current slot's row, whichever row was pressed.
    if (CKD_SlotMng* slots = Slots()) slots->SelectSlot(kSlotType, static_cast<int16_t>(m_iCurrent));
    // Saving needs no check, as RefreshSlots marks all slots selectable in that mode. In the other
    // modes a press on a slot that cannot be taken is still answered with 0.
    if (m_uMode == kSave)
      Queue("SAVE_PROFILE", 100);
    else if (IsSelectable(m_iCurrent))
      Queue(m_uMode == kLoad ? "LOAD_PROFILE" : "DELETE", 100);
    return 0;
  }
  return CVOS_ZView::OnTransition(transition);
}
