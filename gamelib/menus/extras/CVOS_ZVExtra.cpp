/*
 * Runs the extras menu: the constructor sets up the entries, stops the bike and counts the awards,
 * and Update gives the focus back to the entry last used. OnTransition matches a transition to the
 * back button or an entry, records the state for the next screen and queues the event that leads
 * there. The last entry and the media category live in ExtrasState, outside this view.
 */
#include "gamelib/menus/extras/CVOS_ZVExtra.h"

#include "gamelib/database/unlocks/CDB_AwardMng.h"
#include "gamelib/database/unlocks/CDB_Deck.h"
#include "gamelib/database/unlocks/CDB_LockableItem.h"
#include "gamelib/menus/base/IKD_BoxCamera.h"
#include "gamelib/menus/extras/ExtrasState.h"
#include "gamelib/menus/front/IKD_FrontServices.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZTransition.h"
#include "libs/plyxplayer/ZTransitionMng.h"

namespace {

struct SExtraButton {
  const char* name;
  uint16_t column;
  int32_t category;  // kNone: no gallery
  const char* event;
};

// The order must match eButton, because the index of a row is also the button's index and the
// entry number kept in ExtrasState. The text column does not follow that order.
const SExtraButton kExtraButtons[CVOS_ZVExtra::kButtons] = {
    {"BTN_alfa_mito", 0, ExtrasState::kNone, nullptr},
    {"BTN_credits", 5, ExtrasState::kNone, nullptr},
    {"BTN_cup", 4, ExtrasState::kCups, "SHOW_CUPS"},
    {"BTN_race", 1, ExtrasState::kRacePictures, "SHOW"},
    {"BTN_umbrella", 2, ExtrasState::kUmbrellaGirls, "SHOW"},
    {"BTN_video", 3, ExtrasState::kVideos, "SHOW"},
};

}  // namespace

CVOS_ZVExtra::CVOS_ZVExtra(CKD_ZFlashFile* movie)
    : CVOS_ZView(movie), m_oInfo("MOV_info"), m_oTotal("TXT_total"), m_oFound("TXT_found"), m_oNew("MOV_esclamativo") {
  for (int b = 0; b < kButtons; ++b) {
    m_aoButtons[b].SetName(kExtraButtons[b].name);
    m_aoButtons[b].SetTextName("TXT_menu");
    m_aoButtons[b].SetTextKey("EXTRA_MENU", kExtraButtons[b].column);
    AddPlugin(&m_aoButtons[b]);
  }
  m_oInfo.Link(&m_oTotal);
  m_oInfo.Link(&m_oFound);
  if (IKD_BoxCamera* box = IKD_BoxCamera::Instance()) {
    box->TeleportCameraTo("Extra");
    box->StopBikeTurning();
  }
  const CDB_AwardMng* awards = CDB_AwardMng::Instance();
  // Empty slots do not count at all, and locked items count only towards the total: four slots
  // with one empty and one locked give a total of 3 and 2 found.
  for (uint32_t d = 0; awards && awards->m_poDecks && d < awards->m_uDeckCount; ++d) {
    const CDB_Deck& deck = awards->m_poDecks[d];
    for (uint32_t i = 0; i < deck.m_uItemCount && i < CDB_Deck::kMaxItems; ++i) {
      const CDB_LockableItem* item = deck.m_apoItems[i];
      if (!item) continue;
      ++m_uTotal;
      if (!item->m_bLocked) {
        ++m_uFound;
        // A new item that is still locked does not raise the mark.
        if (item->m_bNew) m_bNew = true;
      }
    }
  }
  m_oTotal.SetNumber(static_cast<int32_t>(m_uTotal), 0, 9999);
  m_oFound.SetNumber(static_cast<int32_t>(m_uFound), 0, 9999);
  m_oNew.SetActive(m_bNew);
  FrontServices().SetMusicSelection(0);
  PcButton(kBack).SetEnabled(true);
}

void CVOS_ZVExtra::Update(float dt) {
  // Once the entry's look is placed: the entry the player left from has the
  // focus again (from the first frame on, so the first entry is never seen
  // lit first).
  if (!m_bEntryFocused) {
    // Tried again on each frame until the entry's look has a navigation object; an entry out of
    // range, such as -1, ends the attempts at once.
    const int32_t entry = ExtrasState::GetLastEntry();
    if (entry < 0 || entry >= kButtons) {
      m_bEntryFocused = true;
    } else if (CKD_ZNavigationObj* look = m_aoButtons[entry].Current().GetNavigationObj(); look && m_poNavigation) {
      m_poNavigation->SetFocus(look);
      m_bEntryFocused = true;
    }
  }
  CVOS_ZView::Update(dt);
}

bool CVOS_ZVExtra::RegisterObj(CKD_ZPlacedObj* object) {
  if (m_oInfo.Bind(object) || m_oTotal.Bind(object) || m_oFound.Bind(object) || m_oNew.Bind(object)) return true;
  return CVOS_ZView::RegisterObj(object);
}

int CVOS_ZVExtra::OnTransition(SKD_ZTransition* transition) {
  CKD_ZTransitionMng* queue = m_poMovie ? m_poMovie->GetTransitionMng() : nullptr;
  // Either pointer may be null here: without a back object the transition is tried against the
  // entries, and without a queue no event is raised.
  CKD_ZPlacedObj* back = m_aoPcButtons[kBack].GetPlacedObj();
  if (transition && back && transition->IsForObject(back)) {
    // Left for the menu before: the next visit starts on the first entry.
    ExtrasState::SetLastEntry(-1);
    if (ExtrasState::HaveExtrasChanged() && queue) queue->AddTransition("AUTOSAVE", 60, nullptr);
    // Leaving, the bike the page stopped turns again, whether or not the
    // extras changed.
    if (IKD_BoxCamera* box = IKD_BoxCamera::Instance()) box->StartBikeTurning();
  } else if (transition) {
    for (int b = 0; b < kButtons; ++b) {
      CKD_ZPlacedObj* look = m_aoButtons[b].Current().GetPlacedObj();
      if (!look || !transition->IsForObject(look)) continue;
      // Coming back from the entry's pages, the player finds it focused.
      ExtrasState::SetLastEntry(b);
      // An entry without an event is still remembered for the focus, but the media category stays
      // as it was.
      if (!kExtraButtons[b].event) break;
      // Stored before the event is queued, so the category is in place when the event is handled.
      ExtrasState::SetMediaCategory(kExtraButtons[b].category);
      if (queue) queue->AddTransition(kExtraButtons[b].event, 60, nullptr);
      break;
    }
  }
  // The base view gets every transition, matched or not.
  return CVOS_ZView::OnTransition(transition);
}
