/*
 * Keeps one current tab among several and moves it between browsing and editing in answer to keys,
 * pointer, transitions and focus changes. Tabs must be added before InitWindow, which opens those
 * it finds. OnTransition enters a tab or ends its edit; with a box camera and a node to go to, the
 * rest of the change waits for the walk and is finished in OnEvent. m_uCurrent and m_iCameraState
 * are shared by these paths, and input and transitions are dropped while the camera walks.
 */
#include "gamelib/menus/base/CKD_ZVContainer.h"

#include <cstring>

#include "gamelib/menus/base/CKD_ZTabHandler.h"
#include "gamelib/menus/base/CKD_ZVTabView.h"
#include "gamelib/menus/base/IKD_BoxCamera.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZMenuPointer.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZNavigationObj.h"
#include "libs/plyxplayer/ZTransition.h"
#include "libs/plyxplayer/ZTransitionMng.h"

CKD_ZVContainer::CKD_ZVContainer(CKD_ZFlashFile* movie, int mode) : CVOS_ZView(movie), m_iMode(mode) {}

CKD_ZVContainer::~CKD_ZVContainer() {
  // CloseWindow clears the flag, so this covers a container destroyed without being closed. The
  // camera may be gone by then, hence the null checks.
  if (m_bListening)
    if (IKD_BoxCamera* camera = IKD_BoxCamera::Instance())
      if (IObject* notifier = camera->GetNotifier()) notifier->RemoveListener(this);
}

void CKD_ZVContainer::AddTab(int index, const char* buttonName, CKD_ZTabHandler* handler) {
  if (!Valid(index)) return;
  // A bare pointer that is not deleted here: the handler must live at least until CloseWindow has
  // closed it.
  m_apTabs[index] = handler;
  CKD_ZOMultiStateTextButton& b = m_aoTabButtons[index];
  b.SetName(buttonName);
  b.SetEnabled(false, CKD_ZOMultiStateObject::kDisabled);
  b.SetFiresTransitions(CKD_ZOMultiStateObject::kSelected, true);
  b.ShowCurrent();
  // The container gives a look the focus when it arrives.
  for (int s = 0; s < CKD_ZOMultiStateObject::kStates; ++s) b.StateButton(s).SetNotifyView(true);
  AddPlugin(&b);
}

void CKD_ZVContainer::AddTab(int index, const char* buttonName, CKD_ZTabHandler* handler, const char* labelName,
                             const CKD_ZTextEntry& label) {
  AddTab(index, buttonName, handler);
  // The three-argument AddTab ignores a bad index silently, so the range is checked again before
  // the button is used.
  if (!Valid(index)) return;
  m_aoTabButtons[index].SetTextName(labelName);
  m_aoTabButtons[index].SetText(label);
}

bool CKD_ZVContainer::IsCurrentTabActive() const {
  return m_uCurrent != kNoTab && m_apTabs[m_uCurrent] && m_apTabs[m_uCurrent]->IsActive();
}

void CKD_ZVContainer::SetCameraNode(const char* node) {
  m_pszCameraNode = node;
  // Only the first node given while a camera exists starts listening and teleports. Later calls
  // just change the node that EndEdit walks back to. Without a camera the state stays kNoCamera,
  // and another call is needed to try again.
  if (!node || m_iCameraState != kNoCamera) return;
  IKD_BoxCamera* camera = IKD_BoxCamera::Instance();
  if (!camera) return;
  m_iCameraState = kAtContainer;
  if (IObject* notifier = camera->GetNotifier()) m_bListening = notifier->AddListener(this);
  camera->TeleportCameraTo(node);
}

// False means that no walk has started and no finish event is to be waited for, so the caller must
// complete the change itself.
bool CKD_ZVContainer::BeginWalk(const char* node) {
  IKD_BoxCamera* camera = IKD_BoxCamera::Instance();
  return node && camera && m_iCameraState != kNoCamera && camera->WalkCameraTo(node);
}

bool CKD_ZVContainer::InitWindow(int initParameter) {
  const bool result = CVOS_ZView::InitWindow(initParameter);
  for (int i = 0; i < kTabs; ++i) {
    if (!m_apTabs[i]) continue;
    // A tab chosen earlier through SetCurrentTab is kept; otherwise the lowest filled slot becomes
    // the current one.
    if (m_uCurrent == kNoTab) m_uCurrent = static_cast<uint8_t>(i);
    m_apTabs[i]->Open();
    if (!m_apTabs[i]->IsEnabled()) m_aoTabButtons[i].SetState(CKD_ZOMultiStateObject::kDisabled);
  }
  // In mode 1 a page is shown only while its tab is edited, so nothing is selected at the start.
  if (m_iMode != 1 && m_uCurrent != kNoTab) SelectTab(m_uCurrent);
  m_aoPcButtons[kConfirm].Label().SetTakeMovieText(false);
  m_aoPcButtons[kConfirm].SetTextKey("SELECT", 0);
  m_aoPcButtons[kBack].Label().SetTakeMovieText(true);
  return result;
}

void CKD_ZVContainer::CloseWindow() {
  // The tabs close before the base does, as each handler reaches the player through this
  // container's movie.
  for (CKD_ZTabHandler* t : m_apTabs)
    if (t) t->Close();
  if (m_iCameraState != kNoCamera) {
    if (IKD_BoxCamera* camera = IKD_BoxCamera::Instance())
      if (IObject* notifier = camera->GetNotifier()) notifier->RemoveListener(this);
    m_bListening = false;
    m_iCameraState = kNoCamera;
  }
  CVOS_ZView::CloseWindow();
}

void CKD_ZVContainer::SelectTab(int index) {
  if (!Valid(index) || !m_apTabs[index]) return;
  m_aoPcButtons[kConfirm].SetTextKey("SELECT", 0);
  if (!m_oBackLabel.IsEmpty()) m_aoPcButtons[kBack].SetText(m_oBackLabel);
  if (m_iMode != 1) m_apTabs[index]->ShowPage(true);
  m_aoTabButtons[index].SetState(CKD_ZOMultiStateObject::kNormal);
  // Read after SetState, because each state has its own look and the focus must go to the one now
  // current. A look without a navigation object yet gets the focus later, in OnObjectBound.
  CKD_ZNavigationObj* look = m_aoTabButtons[index].Current().GetNavigationObj();
  if (look && m_poNavigation) m_poNavigation->SetFocus(look);
}

void CKD_ZVContainer::UnselectTab(int index) {
  if (!Valid(index) || !m_apTabs[index]) return;
  if (m_iMode != 1) m_apTabs[index]->ShowPage(false);
  // A disabled tab keeps its disabled look instead of going back to normal.
  if (!m_apTabs[index]->IsEnabled()) return;
  m_aoTabButtons[index].SetState(CKD_ZOMultiStateObject::kNormal);
  CKD_ZNavigationObj* look = m_aoTabButtons[index].Current().GetNavigationObj();
  // The focus is dropped only if this tab holds it, so clearing one tab cannot take the focus from
  // another object.
  if (look && m_poNavigation && m_poNavigation->IsFocused(look)) m_poNavigation->SetFocus(nullptr);
}

void CKD_ZVContainer::NextTab() {
  if (m_uCurrent == kNoTab) return;
  for (int step = 1; step < kTabs; ++step) {
    // Wraps round: from slot kTabs - 1, step 1 gives slot 0. The steps end at kTabs - 1, so the
    // current tab is never tried again, and with no other enabled tab the selection stays as it
    // is.
    const int i = (m_uCurrent + step) % kTabs;
    if (!m_apTabs[i] || !m_apTabs[i]->IsEnabled()) continue;
    UnselectTab(m_uCurrent);
    m_uCurrent = static_cast<uint8_t>(i);
    SelectTab(i);
    return;
  }
}

void CKD_ZVContainer::PreviousTab() {
  if (m_uCurrent == kNoTab) return;
  for (int step = 1; step < kTabs; ++step) {
    // Adding kTabs first keeps the left side positive, since % of a negative number is negative in
    // C++. From slot 0, step 1 gives kTabs - 1.
    const int i = (m_uCurrent + kTabs - step) % kTabs;
    if (!m_apTabs[i] || !m_apTabs[i]->IsEnabled()) continue;
    UnselectTab(m_uCurrent);
    m_uCurrent = static_cast<uint8_t>(i);
    SelectTab(i);
    return;
  }
}

void CKD_ZVContainer::SetCurrentTab(int index) {
  // A refusal is silent; callers that need to know compare m_uCurrent afterwards, as OnTransition
  // does.
  if (!Valid(index) || !m_apTabs[index] || !m_apTabs[index]->IsEnabled()) return;
  if (m_uCurrent != kNoTab && m_uCurrent != index) UnselectTab(m_uCurrent);
  m_uCurrent = static_cast<uint8_t>(index);
  SelectTab(index);
}

bool CKD_ZVContainer::EnterTab(int index) {
  // The handler is asked before the button changes, so a tab that refuses, such as an empty one,
  // keeps its look.
  if (!Valid(index) || !m_apTabs[index] || !m_apTabs[index]->BeginEdit()) return false;
  m_aoTabButtons[index].SetState(CKD_ZOMultiStateObject::kSelected);
  m_aoTabButtons[index].SilenceNextSound();
  return true;
}

bool CKD_ZVContainer::DisableOtherTabs() {
  if (m_uCurrent == kNoTab) return false;
  // In mode 1 this is where the page appears: at once when there is no walk, otherwise when the
  // camera has arrived.
  if (m_iMode == 1 && m_apTabs[m_uCurrent]) m_apTabs[m_uCurrent]->ShowPage(true);
  for (int step = 1; step < kTabs; ++step) {
    const int i = (m_uCurrent + step) % kTabs;
    if (m_apTabs[i]) m_aoTabButtons[i].SetState(CKD_ZOMultiStateObject::kDisabled);
  }
  return true;
}

bool CKD_ZVContainer::EndEdit(bool confirm) {
  if (m_uCurrent == kNoTab || !m_apTabs[m_uCurrent]) return false;
  CKD_ZTabHandler* current = m_apTabs[m_uCurrent];
  // If the page refuses, nothing has changed yet and the tab stays in edit mode.
  if (!(confirm ? current->ConfirmEdit() : current->CancelEdit())) return false;
  m_aoTabButtons[m_uCurrent].SetState(CKD_ZOMultiStateObject::kDisabled);
  // With a walk under way the pages are hidden and the enabled buttons go back to normal; OnEvent
  // selects the current tab once the camera is back. Without one, the code below does all of it at
  // once.
  if (BeginWalk(m_pszCameraNode)) {
    m_iCameraState = kWalkingBack;
    for (int i = 0; i < kTabs; ++i) {
      if (!m_apTabs[i]) continue;
      m_apTabs[i]->ShowPage(false);
      if (m_apTabs[i]->IsEnabled()) {
        m_aoTabButtons[i].SetState(CKD_ZOMultiStateObject::kNormal);
        m_aoTabButtons[i].SilenceNextSound();
      }
    }
    return true;
  }
  // Undoes DisableOtherTabs: each other enabled tab returns to its normal look.
  for (int step = 1; step < kTabs; ++step) UnselectTab((m_uCurrent + step) % kTabs);
  SelectTab(m_uCurrent);
  m_aoTabButtons[m_uCurrent].SilenceNextSound();
  if (m_iMode == 1) {
    if (m_poMovie) m_poMovie->SetDrawable(true);
    current->ShowPage(false);
  }
  return true;
}

void CKD_ZVContainer::RefreshPads() {
  if (m_poNavigation) m_poNavigation->RefreshPadActions();
}

bool CKD_ZVContainer::OnInput(const SInputMessage* message) {
  // A key taken during a walk could change the current tab before OnEvent finishes the move for
  // it.
  if (m_iCameraState == kWalkingIn || m_iCameraState == kWalkingBack) return false;
  if (!message) return true;
  switch (message->action) {
    case CKD_ZInputMng::kPovUp:
    case CKD_ZInputMng::kJoy1Up:
      // When tabs follow the focus, the base class handles the key and OnSelectionChanged makes
      // the newly focused tab current.
      if (m_bFollowFocus) return CVOS_ZView::OnInput(message);
      if (!IsCurrentTabActive()) PreviousTab();
      return false;
    case CKD_ZInputMng::kPovDown:
    case CKD_ZInputMng::kJoy1Down:
      if (m_bFollowFocus) return CVOS_ZView::OnInput(message);
      if (!IsCurrentTabActive()) NextTab();
      return false;
    case CKD_ZInputMng::kOk:
      if (IsCurrentTabActive()) return false;
      return CVOS_ZView::OnInput(message);
    case CKD_ZInputMng::kCancel:
    case CKD_ZInputMng::kBack:
      if (IsCurrentTabActive()) m_aoPcButtons[kBack].SilenceNextSound();
      return CVOS_ZView::OnInput(message);
    default:
      return CVOS_ZView::OnInput(message);
  }
}

bool CKD_ZVContainer::OnPointerOver(const CKD_ZPlacedObj* object, CKD_ZPlacedObj** focus) {
  for (int i = 0; i < kTabs; ++i) {
    if (!m_apTabs[i] || !ZIsSameObject(object, m_aoTabButtons[i].Current().GetPlacedObj())) continue;
    *focus = nullptr;
    // True with a null focus: the pointer is over a tab, but that tab may not take the focus while
    // another is edited or while it is disabled.
    if (IsCurrentTabActive() || !m_apTabs[i]->IsEnabled()) return true;
    // Selecting can switch the button to another look, so the placed object is fetched again after
    // this.
    if (i != m_uCurrent) SetCurrentTab(i);
    *focus = m_aoTabButtons[i].Current().GetPlacedObj();
    return true;
  }
  return CVOS_ZView::OnPointerOver(object, focus);
}

bool CKD_ZVContainer::IsForCurrentLook(SKD_ZTransition* transition, int index) {
  CKD_ZPlacedObj* look = m_aoTabButtons[index].Current().GetPlacedObj();
  return look && transition->IsForObject(look);
}

int CKD_ZVContainer::OnTransition(SKD_ZTransition* transition) {
  if (m_iCameraState == kWalkingIn || m_iCameraState == kWalkingBack) return 0;
  const int plugins = CVOS_ZView::OnTransition(transition);
  // Zero from the base ends the handling here, so the container's own rules see only what the base
  // left over.
  if (plugins == 0 || !transition) return plugins;
  CKD_ZPlacedObj* confirm = m_aoPcButtons[kConfirm].GetPlacedObj();
  CKD_ZPlacedObj* back = m_aoPcButtons[kBack].GetPlacedObj();
  if (IsCurrentTabActive()) {
    if (confirm && transition->IsForObject(confirm)) {
      EndEdit(true);
      RefreshPads();
      SelectTab(m_uCurrent);
      return 0;
    }
    if (back && transition->IsForObject(back)) {
      EndEdit(false);
      RefreshPads();
      SelectTab(m_uCurrent);
      return 0;
    }
    int ignored = 0;
    // Transitions named with the TAB_ prefix belong to the page being edited; the parsed number is
    // not used here.
    if (transition->MatchPrefix("TAB_", 4, &ignored)) return m_apTabs[m_uCurrent]->ForwardTransition(transition);
    for (int i = 0; i < kTabs; ++i) {
      // During an edit, a press on a tab button shows Confirm as pressed instead of entering that
      // tab.
      if (!m_apTabs[i] || !IsForCurrentLook(transition, i)) continue;
      if (m_aoPcButtons[kConfirm].IsShown(true)) m_aoPcButtons[kConfirm].SilenceNextSound();
      m_aoPcButtons[kConfirm].ShowPressed(true);
      return 0;
    }
    return plugins;
  }
  if (confirm && transition->IsForObject(confirm)) {
    for (int i = 0; i < kTabs; ++i)
      if (m_apTabs[i]) m_aoTabButtons[i].SilenceNextSound();
    return 0;
  }
  for (int i = 0; i < kTabs; ++i) {
    if (!m_apTabs[i] || !IsForCurrentLook(transition, i)) continue;
    // A click presses a tab the keys have not browsed to: it becomes the
    // current one first (a disabled one is not entered).
    if (i != m_uCurrent) SetCurrentTab(i);
    if (i != m_uCurrent) return plugins;
    // A tab that cannot be entered hands back the base's nonzero result, so the press is not
    // swallowed and can go on.
    if (!EnterTab(m_uCurrent)) return plugins;
    if (m_iMode == 1 && m_poMovie) m_poMovie->SetDrawable(false);
    if (BeginWalk(m_apTabs[i]->GetCameraNode())) {
      RefreshPads();
      // BeginEdit has already made the page's navigation active, so it is locked for the length of
      // the walk; OnEvent unlocks it on arrival.
      m_apTabs[i]->SetNavigationLocked(true);
      m_iCameraState = kWalkingIn;
      return 0;
    }
    DisableOtherTabs();
    RefreshPads();
    return 0;
  }
  return plugins;
}

void CKD_ZVContainer::OnSelectionChanged(CKD_ZNavigationObj* selection) {
  if (!m_bFollowFocus || IsCurrentTabActive() || !selection) return;
  for (int i = 0; i < kTabs; ++i) {
    if (!m_apTabs[i] || m_aoTabButtons[i].Current().GetNavigationObj() != selection) continue;
    // Also ends any echo: m_uCurrent is set before SelectTab moves the focus, so a report of that
    // same focus returns here.
    if (i == m_uCurrent) return;
    UnselectTab(m_uCurrent);
    m_uCurrent = static_cast<uint8_t>(i);
    SelectTab(i);
    return;
  }
}

void CKD_ZVContainer::OnObjectBound(CKD_ZPlacedObj* object) {
  if (m_bFollowFocus || m_uCurrent == kNoTab || !object) return;
  CKD_ZOTextButton& look = m_aoTabButtons[m_uCurrent].Current();
  // Catches up on SelectTab, which cannot focus a look that has no navigation object yet.
  if (look.GetPlacedObj() == object && look.GetNavigationObj() && m_poNavigation)
    m_poNavigation->SetFocus(look.GetNavigationObj());
}

void CKD_ZVContainer::Update(float dt) {
  CKD_ZNavigationMng* nav = m_poNavigation;
  const bool locked = nav && (nav->IsLocked() || nav->IsEnded());
  CKD_ZTransitionMng* transitions = m_poMovie ? m_poMovie->GetTransitionMng() : nullptr;
  if (const char* pending = CKD_ZView::GetGlobalLabel()) {
    // A label posted while the navigation is locked or ended, with no transition accepted, is
    // moved into the held buffer and cleared globally. Only one is held at a time, and text beyond
    // the buffer size less one is cut.
    if (locked && !m_szHeldLabel[0] && transitions && transitions->GetAcceptedIndex() < 0) {
      std::strncpy(m_szHeldLabel, pending, sizeof m_szHeldLabel - 1);
      CKD_ZView::ClearGlobalLabel();
    }
  }
  // The held label is cleared only if posting succeeds; otherwise the next Update tries again.
  if (m_szHeldLabel[0] && !locked && CKD_ZView::PostGlobalLabel(nullptr, nullptr, m_szHeldLabel))
    m_szHeldLabel[0] = 0;
  CVOS_ZView::Update(dt);
  // Taken once, when the back button is bound, so that SelectTab can put this text back later.
  if (m_oBackLabel.IsEmpty() && m_aoPcButtons[kBack].GetPlacedObj()) m_oBackLabel.Assign(m_aoPcButtons[kBack].Label());
}

void CKD_ZVContainer::OnEvent(IObject* sender, int32_t kind, int32_t /*data*/) {
  IKD_BoxCamera* camera = IKD_BoxCamera::Instance();
  // Only the box camera's own notifier counts. A finished move changes something only in the two
  // walking states.
  if (!camera || sender != camera->GetNotifier()) return;
  if (kind != IKD_BoxCamera::kMoveFinished && kind != IKD_BoxCamera::kMoveFinishedOther) return;
  if (m_iCameraState == kWalkingIn) {
    if (m_uCurrent != kNoTab && m_apTabs[m_uCurrent]) m_apTabs[m_uCurrent]->SetNavigationLocked(false);
    DisableOtherTabs();
    m_iCameraState = kInTab;
  } else if (m_iCameraState == kWalkingBack) {
    // The state leaves kWalkingBack first, then the navigation locks come off, and SelectTab shows
    // the page that EndEdit hid for the walk (except in mode 1) and restores the focus.
    m_iCameraState = kAtContainer;
    for (CKD_ZTabHandler* t : m_apTabs)
      if (t) t->SetNavigationLocked(false);
    SelectTab(m_uCurrent);
    if (m_iMode == 1 && m_poMovie) m_poMovie->SetDrawable(true);
  }
}

bool CKD_ZVContainer::IsReady() {
  // A walk counts as not ready, because the tab change is still half done.
  return CVOS_ZView::IsReady() && m_iCameraState != kWalkingIn && m_iCameraState != kWalkingBack;
}

void CKD_ZVContainer::SetAlignment(float ax, float ay) {
  CVOS_ZView::SetAlignment(ax, ay);
  // The pages are movies of their own, so the alignment has to be passed on to each.
  for (CKD_ZTabHandler* t : m_apTabs)
    if (t) t->SetAlignment(ax, ay);
}
