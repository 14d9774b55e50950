#include "gamelib/menus/modes/CKD_ZVTabCarousel.h"

#include <cstdio>
#include <cstring>

#include "gamelib/database/master/CDB_TextEntry.h"
#include "gamelib/menus/base/MenuTextRoutines.h"
#include "gamelib/menus/front/IKD_FrontServices.h"
#include "libs/plyxplayer/ZAction.h"
#include "libs/plyxplayer/ZBinParser.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZTextDictionarySet.h"
#include "libs/plyxplayer/ZTransition.h"

void KD_ShowDbText(CKD_ZTextEntry& entry, const CDB_TextEntry& text, uint16_t column) {
  SKD_ZDbText db;
  db.key = static_cast<uint32_t>(text.m_iEntry);
  db.column = text.m_uRow;
  entry.SetDbText(db, column);
}

void KD_ShowTrackLength(CKD_ZTextEntry& entry, const CDB_TextEntry& title) {
  KD_ShowDbText(entry, title, 1);
  if (FrontServices().UsesImperialUnits())
    SetLengthInMiles(entry, CKD_ZTextDictionarySet::CurrentText(static_cast<uint32_t>(title.m_iEntry), 1));
}

namespace {

// Queues an action of a timeline (code kGoToLabel with a label, or
// kPlay) for the movie's next frame; false when it cannot be made.
bool CarouselQueue(CKD_ZFlashFile* movie, SKD_ZSpriteState* timeline, uint8_t code, const char* label) {
  CKD_ZAction* action = NewZAction(movie->GetObjectFactory(), code);
  if (!action) return false;
  if (label && !static_cast<CKD_ZActionGoToLabel*>(action)->SetLabel(label)) {
    DeleteZAction(movie->GetObjectFactory(), action);
    return false;
  }
  action->SetTarget(timeline);
  movie->QueueAction(action);
  return true;
}

}  // namespace

bool KD_PlaySwapClip(CKD_ZFlashFile* movie, const char* clip, const char* label) {
  CKD_ZPlacedObj* placed = movie && movie->GetDisplayList() ? movie->GetDisplayList()->FindByName(clip) : nullptr;
  SKD_ZSpriteState* timeline = placed ? placed->GetSpriteState() : nullptr;
  CKD_ZBinParser* parser = movie ? movie->GetParser() : nullptr;
  return timeline && parser && parser->FindLabel(label, timeline) >= 0 && parser->FindLabel("FRM_start", timeline) >= 0 &&
         CarouselQueue(movie, timeline, CKD_ZAction::kGoToLabel, label) &&
         CarouselQueue(movie, timeline, CKD_ZAction::kPlay, nullptr);
}

CKD_ZVTabCarousel::CKD_ZVTabCarousel(CKD_ZFlashFile* movie, int buttons, int focusRow, bool wrap, int capacity,
                                     float refreshDelay)
    : CKD_ZVTabView(movie),
      m_oList(buttons, wrap, capacity),
      m_iButtons(buttons < kMaxButtons ? buttons : kMaxButtons),
      m_fRefreshDelay(refreshDelay),
      m_oLeft("BTN_sx"),
      m_oRight("BTN_dx"),
      m_oLobbyTime("MOV_rem_time") {
  (void)focusRow;  // the list keeps it: the middle row of the visible ones
  // The arrows are pressed from the pad only: the focus never rests on them.
  for (CKD_ZOMultiStateTextButton* arrow : {&m_oLeft, &m_oRight}) {
    arrow->SetEnabled(false);
    AddControl(arrow);
    AddPlugin(arrow);
  }
  // A click on an arrow turns as left or right do.
  ClickStandsFor(m_oLeft, CKD_ZInputMng::kPovLeft);
  ClickStandsFor(m_oRight, CKD_ZInputMng::kPovRight);
  for (int k = 0; k < m_iButtons; ++k) {
    char name[32];  // room for any int
    std::snprintf(name, sizeof name, "BTN_item%d", k + 1);
    m_aoItems[k].SetName(name);
    m_aoItems[k].SetTextName("TXT_logo_item");
    m_aoItems[k].SetImageName("");
    m_aoItems[k].SetEnabled(k == m_oList.GetFocusRow());
    AddControl(&m_aoItems[k]);
    AddPlugin(&m_aoItems[k]);
    // A click on an item beside the one in focus turns the carousel to it,
    // one swap after another.
    const int focusRow = m_oList.GetFocusRow();
    if (k != focusRow)
      ClickStandsFor(m_aoItems[k], k < focusRow ? CKD_ZInputMng::kPovLeft : CKD_ZInputMng::kPovRight,
                     static_cast<uint8_t>(k < focusRow ? focusRow - k : k - focusRow));
  }
  PcButton(kConfirm).SetEnabled(true);
  PcButton(kBack).SetEnabled(true);
}

bool CKD_ZVTabCarousel::InitWindow(int initParameter) {
  const bool result = CKD_ZVTabView::InitWindow(initParameter);
  m_oLobbyTime.SetActive(false);
  return result;
}

bool CKD_ZVTabCarousel::RegisterObj(CKD_ZPlacedObj* object) {
  return CKD_ZVTabView::RegisterObj(object) || m_oLobbyTime.Bind(object);
}

void CKD_ZVTabCarousel::SetItemPicture(int index, const char* picture) {
  if (index >= 0 && index < kMaxItems) m_aoPictures[index].SetTextureName(picture && *picture ? picture : nullptr);
}

void CKD_ZVTabCarousel::SetItemLooks(const char* labelName, const char* imageName) {
  m_bItemImages = imageName && *imageName;
  for (int k = 0; k < m_iButtons; ++k) {
    m_aoItems[k].SetTextName(labelName ? labelName : "");
    m_aoItems[k].SetImageName(imageName ? imageName : "");
    if (!m_bItemImages) continue;
    m_aoItems[k].SetImageItems(m_aoPictures, kMaxItems);
    // Until the first refresh each button shows the item of its own row.
    m_aoItems[k].ShowImageItem(static_cast<uint32_t>(k));
  }
}

void CKD_ZVTabCarousel::RefreshItems() {
  for (int row = 0; row < m_iButtons; ++row) {
    int index = -1;
    void* item = m_oList.Get(row, &index);
    CKD_ZTextEntry label;
    if (!item || !ItemLabel(item, label)) label.SetId("EMPTY_STRING", 0);
    m_aoItems[row].SetText(label);
    // A row without an item (past the last rider of a short team) shows no
    // plate at all: an empty one reads as a rider without a name.
    if (item)
      m_aoItems[row].ShowStates();
    else
      m_aoItems[row].ResetStates();
    if (m_bItemImages && item && index >= 0) m_aoItems[row].ShowImageItem(static_cast<uint32_t>(index));
  }
}

void CKD_ZVTabCarousel::RefreshInfo() {
  if (!IsShown() && !IsEditing()) return;
  int index = -1;
  if (void* item = m_oList.Get(CKD_ZItemList::kCurrentRow, &index)) ShowInfo(item, index);
}

bool CKD_ZVTabCarousel::PressArrow(bool left) {
  CKD_ZOMultiStateTextButton& arrow = left ? m_oLeft : m_oRight;
  if (!arrow.Current().ShowPressed(true)) return false;
  // The page's carousel clip plays the swap animation (the arrows have no
  // actions of their own); its labels reach the page. The right arrow turns
  // the carousel left, bringing the next item into focus. Without the clip
  // the carousel turns at once.
  const char* label = left ? "FRM_swap_right" : "FRM_swap_left";
  if (!KD_PlaySwapClip(GetFlashFile(), "MOV_carousel", label)) {
    OnFrameLabel(label);
    OnFrameLabel("FRM_start");
    return true;
  }
  if (m_poNavigation) m_poNavigation->SetLocked(true);
  m_bSwapping = true;
  return true;
}

void CKD_ZVTabCarousel::Turn(bool left) {
  if (!m_bEditing) return;
  // A turn asked while the swap plays (a click on an item further away
  // asks for several at once) waits for the swap's end.
  if (m_bSwapping) {
    m_iTurnsWaiting += left ? -1 : 1;
    return;
  }
  PressArrow(left);
}

bool CKD_ZVTabCarousel::OnInput(const SInputMessage* message) {
  if (!message) return CKD_ZVTabView::OnInput(message);
  switch (message->action) {
    case CKD_ZInputMng::kPovLeft:
    case CKD_ZInputMng::kJoy1Left:
      Turn(true);
      return false;
    case CKD_ZInputMng::kPovRight:
    case CKD_ZInputMng::kJoy1Right:
      Turn(false);
      return false;
    default:
      return CKD_ZVTabView::OnInput(message);
  }
}

int CKD_ZVTabCarousel::OnTransition(SKD_ZTransition* transition) {
  // The arrows' own presses never reach the game flow.
  for (CKD_ZOMultiStateTextButton* arrow : {&m_oLeft, &m_oRight}) {
    CKD_ZPlacedObj* look = arrow->Current().GetPlacedObj();
    if (transition && look && transition->IsForObject(look)) return 0;
  }
  return CKD_ZVTabView::OnTransition(transition);
}

void CKD_ZVTabCarousel::OnFrameLabel(const char* label) {
  if (label && std::strcmp(label, "FRM_swap_left") == 0) {
    m_oList.Next();
  } else if (label && std::strcmp(label, "FRM_swap_right") == 0) {
    m_oList.Prev();
  } else if (label && std::strcmp(label, "FRM_start") == 0) {
    m_bSwapping = false;
    RefreshItems();
    RefreshArrows();
    PcButton(kConfirm).SetActive(true);
    if (m_fRefreshDelay > 0.0f) {
      m_fDelayLeft = m_fRefreshDelay;
      m_bInfoRefreshed = false;
    } else {
      RefreshInfo();
    }
    if (m_poNavigation) m_poNavigation->SetLocked(false);
  }
  CKD_ZVTabView::OnFrameLabel(label);
}

void CKD_ZVTabCarousel::Update(float dt) {
  // A turn that waited for the swap goes once the frame that ended it has
  // run its actions (the clip's own stop on "FRM_start" would stop a swap
  // started from the label). At the end of a list that does not wrap the
  // arrow does not press: the turns left wait for nothing.
  if (m_iTurnsWaiting != 0 && !m_bSwapping) {
    const bool left = m_iTurnsWaiting < 0;
    m_iTurnsWaiting += left ? 1 : -1;
    if (!m_bEditing || !PressArrow(left)) m_iTurnsWaiting = 0;
  }
  if (!m_bInfoRefreshed && m_fDelayLeft >= 0.0f) {
    m_fDelayLeft -= dt;
    if (m_fDelayLeft < 0.0f) {
      m_bInfoRefreshed = true;
      RefreshInfo();
    }
  }
  CKD_ZVTabView::Update(dt);
}

bool CKD_ZVTabCarousel::BeginEdit() {
  if (!CKD_ZVTabView::BeginEdit()) return false;
  m_iTurnsWaiting = 0;
  m_oList.SetIndex(m_iCommitted);
  RefreshItems();
  RefreshArrows();
  PcButton(kConfirm).SetActive(true);
  RefreshInfo();
  return true;
}

bool CKD_ZVTabCarousel::CancelEdit() {
  if (!CKD_ZVTabView::CancelEdit()) return false;
  m_iTurnsWaiting = 0;
  m_oList.SetIndex(m_iCommitted);
  RefreshItems();
  PcButton(kConfirm).SetActive(true);
  RefreshInfo();
  return true;
}

bool CKD_ZVTabCarousel::ConfirmEdit() {
  m_iTurnsWaiting = 0;
  int index = -1;
  void* item = m_oList.Get(CKD_ZItemList::kCurrentRow, &index);
  CKD_ZVTabView::ConfirmEdit();
  // A refused item leaves the selection, and the carousel, as they were.
  if (item && Commit(item)) {
    m_iCommitted = m_oList.GetCurrent();
  } else {
    m_oList.SetIndex(m_iCommitted);
    RefreshItems();
  }
  PcButton(kConfirm).SetActive(true);
  RefreshInfo();
  return true;
}
