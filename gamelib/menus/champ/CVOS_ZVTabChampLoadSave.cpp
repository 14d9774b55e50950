/*
 * Shows the three save slots of one slot type and turns a press on a slot into a request for the
 * game flow. The slot type and the loaded slot are read from the slot manager once, in the
 * constructor, while ShowPreview reads the headers again at each call. It is called by the
 * constructor, by a selection change and by Refresh, which answers the transitions that report
 * changed saves. A press arrives in OnTransition, which selects the slot on the manager, looks at
 * the operation set there and queues a named transition; the page itself neither loads nor
 * deletes.
 */
#include "gamelib/menus/champ/CVOS_ZVTabChampLoadSave.h"

#include <cstdio>
#include <cstring>

#include "gamelib/files/saves/SHeaderChamp.h"
#include "gamelib/files/saves/SHeaderWeekEnd.h"
#include "gamelib/files/saves/SaveMngSettWeekChamp.h"
#include "gamelib/files/saves/SavingSupport.h"
#include "gamelib/files/saves/SlotMng.h"
#include "gamelib/files/saves/SlotText.h"
#include "gamelib/menus/base/MenuSaveFront.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZTransition.h"
#include "libs/plyxplayer/ZTransitionMng.h"

namespace {

constexpr uint16_t kLoadSaveWeekendType = 1;
constexpr uint16_t kLoadSaveChampionshipType = 2;

}  // namespace

void CVOS_ZVTabChampLoadSave::ShowSlotText(CKD_ZTextEntry& entry, const CKD_SlotText& text) {
  switch (text.GetKind()) {
    case CKD_SlotText::KIND_ID:
      entry.SetId(text.GetKey(), static_cast<uint16_t>(text.GetColumn()));
      break;
    case CKD_SlotText::KIND_DB_TEXT: {
      SKD_ZDbText db;
      db.key = text.GetDbKey();
      // The record's column field takes the text's row; the text's own column goes separately, as
      // the second argument of SetDbText.
      db.column = text.GetDbRow();
      entry.SetDbText(db, static_cast<uint16_t>(text.GetColumn()));
      break;
    }
    case CKD_SlotText::KIND_LITERAL:
      entry.SetStringChanged(text.GetLiteral(), true);
      break;
    default:
      // A kind without a case of its own still overwrites the entry, so an entry used again for
      // another slot does not keep the earlier text.
      entry.SetId("EMPTY_STRING", 1);
      break;
  }
}

CVOS_ZVTabChampLoadSave::CVOS_ZVTabChampLoadSave(CKD_ZFlashFile* movie) : CVOS_ZView(movie) {
  for (int i = 0; i < kTexts; ++i) m_aoTexts[i].SetName(kTextNames[i]);
  for (int s = 0; s < kSlots; ++s) {
    char name[32];  // room for any int
    std::snprintf(name, sizeof name, "BTN_slot%d", s + 1);
    m_aoSlots[s].SetName(name);
    m_aoSlots[s].SetTextName("TXT_op_value");
    m_aoSlots[s].SetEnabled(false, CKD_ZOMultiStateObject::kDisabled);
    AddPlugin(&m_aoSlots[s]);
  }
  if (CKD_SlotMng* slots = Slots()) {
    m_uSlotType = slots->GetCurrentTypeId();
    const int16_t loaded = slots->GetLoadedSlot();
    // A slot number outside 0 to 2 becomes kNoSlot. OnSelectionChanged indexes the buttons with
    // this value after testing for kNoSlot alone, so the range has to be settled here.
    m_uLoadedSlot = loaded >= 0 && loaded < kSlots ? static_cast<uint16_t>(loaded) : kNoSlot;
  }
  PcButton(kConfirm).SetEnabled(true);
  PcButton(kBack).SetEnabled(true);
  // Gives the texts and the slot labels their content before any selection change arrives.
  ShowPreview(0);
}

// Asked for anew at each use instead of being kept, and null while there is no save front end, so
// callers have to test the result.
CKD_SlotMng* CVOS_ZVTabChampLoadSave::Slots() const {
  CVOS_SavingSupport* support = KD_GetMenuSaveFront();
  return support ? support->GetSelectedSlotManager() : nullptr;
}

bool CVOS_ZVTabChampLoadSave::RegisterObj(CKD_ZPlacedObj* object) {
  if (CVOS_ZView::RegisterObj(object)) return true;
  // Only the slot buttons are plugins; the texts have to be offered the object here, and the first
  // one to bind it ends the search.
  for (CVOS_ZOText& t : m_aoTexts)
    if (t.Bind(object)) return true;
  return false;
}

// Fills the preview from one slot's header and then relabels all three buttons, so one call brings
// the whole page up to date. A slot out of range counts as slot 0.
void CVOS_ZVTabChampLoadSave::ShowPreview(int slot) {
  if (slot < 0 || slot >= kSlots) slot = 0;
  m_iShown = slot;
  m_aoTexts[kTitle].SetId("LOAD_DELETE_WESLOT", 0);
  CKD_SlotMng* slots = Slots();
  const CKD_SlotHeader* header = slots ? slots->GetSlotHeader(m_uSlotType, static_cast<int16_t>(slot)) : nullptr;
  // The slot type and the header's class must agree. A missing header, or one of the other class,
  // leaves both pointers null and leads to the branch that blanks the texts.
  const auto* weekend =
      m_uSlotType == kLoadSaveWeekendType ? dynamic_cast<const CKD_SHeaderWeekEnd*>(header) : nullptr;
  const auto* championship =
      m_uSlotType == kLoadSaveChampionshipType ? dynamic_cast<const CKD_SHeaderChamp*>(header) : nullptr;
  if (weekend) {
    ShowSlotText(m_aoTexts[kDate], weekend->m_oDate);
    ShowSlotText(m_aoTexts[kTime], weekend->m_oTime);
    ShowSlotText(m_aoTexts[kTrack], weekend->m_oTrack);
    // A weekend header fills two pairs of lines from one value each: the track also serves as the
    // event name, and the save date as the event date.
    ShowSlotText(m_aoTexts[kEventName], weekend->m_oTrack);
    ShowSlotText(m_aoTexts[kTeam], weekend->m_oTeam);
    ShowSlotText(m_aoTexts[kRider], weekend->m_oRider);
    ShowSlotText(m_aoTexts[kSession], weekend->m_oSession);
    ShowSlotText(m_aoTexts[kEventDate], weekend->m_oDate);
    m_aoTexts[kWeatherCaption].SetId("SAVED_GAME_WEATHER", 0);
    if (weekend->m_bUsed)
      m_aoTexts[kWeather].SetId("WEATHER_CONDITION", static_cast<uint16_t>(weekend->m_iWeather));
    else
      ShowSlotText(m_aoTexts[kWeather], weekend->m_oRider);
  } else if (championship) {
    ShowSlotText(m_aoTexts[kDate], championship->m_oDate);
    ShowSlotText(m_aoTexts[kTime], championship->m_oTime);
    ShowSlotText(m_aoTexts[kTrack], championship->m_oEventName);
    ShowSlotText(m_aoTexts[kEventName], championship->m_oEventName);
    ShowSlotText(m_aoTexts[kTeam], championship->m_oTeam);
    ShowSlotText(m_aoTexts[kRider], championship->m_aoRiders[0]);
    ShowSlotText(m_aoTexts[kSession], championship->m_oSession);
    ShowSlotText(m_aoTexts[kEventDate], championship->m_oEventDate);
    // A championship save keeps no weather: the line gives the player's
    // points in the standings instead, under its own caption.
    m_aoTexts[kWeatherCaption].SetId("SAVED_GAME_POINTS", 0);
    // An unused slot gets the empty text, since a score of 0 would read as a real result.
    if (championship->m_bUsed)
      m_aoTexts[kWeather].SetNumber(championship->m_iScore, 0, 0);
    else
      m_aoTexts[kWeather].SetId("EMPTY_STRING", 1);
  } else {
    // Blanks the entries that stand before kTitle in eText, that is kDate to kSession. The title
    // and the caption come after it and keep their texts, so moving an entry across kTitle changes
    // what is blanked.
    for (int t = 0; t < kTitle; ++t) m_aoTexts[t].SetId("EMPTY_STRING", 1);
    const bool points = m_uSlotType == kLoadSaveChampionshipType;
    m_aoTexts[kWeatherCaption].SetId(points ? "SAVED_GAME_POINTS" : "SAVED_GAME_WEATHER", 0);
  }
  // Each slot button carries its own slot's rider.
  for (int s = 0; s < kSlots; ++s) {
    const CKD_SlotHeader* h = slots ? slots->GetSlotHeader(m_uSlotType, static_cast<int16_t>(s)) : nullptr;
    const CKD_SlotText* rider = nullptr;
    // The header's class alone picks the rider here, without the slot type. A null header fails
    // both casts and gives an empty label.
    if (const auto* w = dynamic_cast<const CKD_SHeaderWeekEnd*>(h)) rider = &w->m_oRider;
    if (const auto* c = dynamic_cast<const CKD_SHeaderChamp*>(h)) rider = &c->m_aoRiders[0];
    CKD_ZTextEntry label;
    if (rider)
      ShowSlotText(label, *rider);
    else
      label.SetId("EMPTY_STRING", 1);
    m_aoSlots[s].SetText(label);
    m_aoSlots[s].SetState(CKD_ZOMultiStateObject::kNormal);
  }
}

int CVOS_ZVTabChampLoadSave::FocusedSlot() const {
  CKD_ZNavigationObj* focus = m_poNavigation ? m_poNavigation->GetFocus() : nullptr;
  // The test of focus in the loop condition matters: without it a null focus would match a button
  // that has no navigation object yet.
  for (int s = 0; focus && s < kSlots; ++s)
    if (const_cast<CKD_ZOMultiStateTextButton&>(m_aoSlots[s]).Current().GetNavigationObj() == focus) return s;
  return -1;
}

void CVOS_ZVTabChampLoadSave::Refresh() {
  PcButton(kBack).SetActive(true);
  PcButton(kConfirm).SetActive(true);
  Info().SetId("MC_CHAMP_DESCRIPTION", 0);
  const int focused = FocusedSlot();
  ShowPreview(focused < 0 ? 0 : focused);
}

// The request is dropped without notice when there is no movie or no transition manager.
void CVOS_ZVTabChampLoadSave::Queue(const char* name, int priority) {
  if (m_poMovie && m_poMovie->GetTransitionMng()) m_poMovie->GetTransitionMng()->AddTransition(name, priority, nullptr);
}

void CVOS_ZVTabChampLoadSave::Update(float dt) {
  CVOS_ZView::Update(dt);
  CVOS_SavingSupport* support = KD_GetMenuSaveFront();
  if (!support || !m_poMovie || !m_poMovie->IsInputEnabled()) return;
  if (m_poNavigation && (m_poNavigation->IsLocked() || m_poNavigation->IsTransitionPending())) return;
  if (m_poMovie->GetTransitionMng() && m_poMovie->GetTransitionMng()->GetPendingCount() > 0) return;
  // Reached only with input on, navigation unlocked and no transition pending, so the refresh does
  // not pile up on other work. The queued "REFRESH" comes back through OnTransition, which calls
  // Refresh.
  if (support->CheckDeviceChanged()) Queue("REFRESH", 60);
}

bool CVOS_ZVTabChampLoadSave::OnInput(const SInputMessage* message) {
  // Only shows the confirm button as pressed; the message still goes on to the base view, which
  // acts on it.
  if (message && !message->released &&
      (message->action == CKD_ZInputMng::kOk || message->action == CKD_ZInputMng::kStart))
    PcButton(kConfirm).ShowPressed(false);
  return CVOS_ZView::OnInput(message);
}

void CVOS_ZVTabChampLoadSave::OnSelectionChanged(CKD_ZNavigationObj* selection) {
  // While a loaded slot is waiting, the reported selection is ignored and the focus goes to that
  // slot's button. If the button has no navigation object yet, slot 0 is previewed and the number
  // is kept, so the next selection change tries again. Once it has worked, kNoSlot ends this
  // special case.
  if (m_uLoadedSlot != kNoSlot) {
    CKD_ZNavigationObj* button = m_aoSlots[m_uLoadedSlot].Current().GetNavigationObj();
    if (m_poNavigation && button) {
      m_poNavigation->SetFocus(button);
      ShowPreview(m_uLoadedSlot);
      m_uLoadedSlot = kNoSlot;
    } else {
      ShowPreview(0);
    }
    return;
  }
  // A selection that is not a slot button leaves the preview as it was.
  for (int s = 0; selection && s < kSlots; ++s)
    if (m_aoSlots[s].Current().GetNavigationObj() == selection) {
      ShowPreview(s);
      return;
    }
}

int CVOS_ZVTabChampLoadSave::OnTransition(SKD_ZTransition* transition) {
  if (!transition) return 0;
  for (int s = 0; s < kSlots; ++s) {
    CKD_ZPlacedObj* look = m_aoSlots[s].Current().GetPlacedObj();
    if (!look || !transition->IsForObject(look)) continue;
    CKD_SlotMng* slots = Slots();
    if (!slots) return 0;
    // The slot is selected before anything is queued, so whoever handles the transition finds it
    // already set. This also happens for an empty slot in load mode, where no request follows.
    slots->SelectSlot(m_uSlotType, static_cast<int16_t>(s));
    const CKD_SlotHeader* header = slots->GetSlotHeader(m_uSlotType, static_cast<int16_t>(s));
    bool queued = false;
    if (slots->m_uOperation == kDelete) {
      Queue("DELETE", 50);
      queued = true;
    } else if (slots->m_uOperation == kLoad) {
      // A slot without a save has nothing to load.
      if (header && header->m_bUsed) {
        Queue("LOAD_PROFILE", 50);
        queued = true;
      }
    } else {
      // With any operation but kLoad or kDelete the press ends here: the slot stays selected but
      // nothing is requested.
      return 0;
    }
    if (queued)
      if (auto* progression = dynamic_cast<CKD_SaveMngSettWeekChamp*>(slots)) {
        if (m_uSlotType == kLoadSaveWeekendType) progression->m_uCurrentWeekendSlot = static_cast<uint8_t>(s);
        if (m_uSlotType == kLoadSaveChampionshipType) progression->m_uCurrentChampionshipSlot = static_cast<uint8_t>(s);
      }
    return 0;
  }
  static const char* const kRefreshing[] = {"REFRESH", "LOADED", "SAVED", "SAVE_FOCUSED"};
  // There is no return here: after the refresh the base view still receives the transition.
  for (const char* name : kRefreshing)
    if (std::strcmp(transition->name, name) == 0) Refresh();
  const int answer = CVOS_ZView::OnTransition(transition);
  CKD_ZPlacedObj* confirm = PcButton(kConfirm).GetPlacedObj();
  // The confirm button is recognised by object or by name, as it may have no placed object. The
  // base view has handled the transition by now; only its answer is replaced by 0.
  if ((confirm && transition->IsForObject(confirm)) || std::strcmp(transition->name, "PCBTN_CONFIRM") == 0) return 0;
  return answer;
}
