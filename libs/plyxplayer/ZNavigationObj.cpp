/*
 * Keeps a focusable object's state, its four cached neighbour links and its place in the
 * navigation manager in step. The constructor joins the manager's list for its buffer, removal and
 * destruction leave it, and hiding or disabling has the manager drop the object. A state change
 * raises a flag that the next Frame consumes, which gives a press its one full frame. CopyFromTwin
 * brings the result to the object in the other buffer.
 */
#include "libs/plyxplayer/ZNavigationObj.h"

#include <cstring>

#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZStrings.h"
#include "orv/Report.h"

// The factory's navigation slots have this same size, so members that outgrow the 128 bytes stop
// the build instead of running into the next slot.
static_assert(sizeof(CKD_ZNavigationObj) <= sizeof(CKD_ZPlacedObj) + 128, "navigation objects fit their pool");

namespace {

CKD_ZNavigationMng* NavManagerOf(CKD_ZDisplayList* list) {
  CKD_ZFlashFile* movie = list ? list->GetMovie() : nullptr;
  return movie ? movie->GetNavigation() : nullptr;
}

}  // namespace

CKD_ZNavigationObj::CKD_ZNavigationObj(uint16_t depth, CKD_ZPlacedObj* parent, CKD_ZDisplayList* list,
                                       uint8_t buffer)
    : CKD_ZPlacedObj(depth, parent, list, buffer), m_poManager(NavManagerOf(list)) {
  if (m_poManager) m_poManager->Add(this, buffer);
}

CKD_ZNavigationObj::~CKD_ZNavigationObj() {
  if (m_poManager) {
    m_poManager->DropObject(this);
    m_poManager->Unlink(this);
  }
}

// One hidden or inactive ancestor is enough to refuse. Whether the object is enabled or navigable
// is not tested here; IsNavigable answers that.
bool CKD_ZNavigationObj::IsAvailable() const {
  for (const CKD_ZPlacedObj* o = this; o; o = o->GetParent())
    if (!o->IsVisible() || !o->IsActive()) return false;
  return true;
}

// The prefixes are tested in this order: "DEFAULT_PCBTN_OK" becomes the default and a shortcut,
// and is stored as "PCBTN_OK". A name without the first prefix leaves m_iDefault alone; Restart
// sets it back to -1.
void CKD_ZNavigationObj::SetName(const char* name) {
  if (!name) name = "";
  if (ZStartsWithNoCase(name, "DEFAULT_")) {
    m_iDefault = 0;
    name += 8;
  }
  m_bShortcut = ZStartsWithNoCase(name, "PCBTN_");
  m_bNavigable = !m_bShortcut;
  CKD_ZPlacedObj::SetName(name);
}

void CKD_ZNavigationObj::SetShortcutFocusable(bool focusable) {
  if (!m_bShortcut || m_bNavigable == focusable) return;
  m_bNavigable = focusable;
  MarkDirty();
  if (m_poManager) {
    m_poManager->InvalidateAll(GetBuffer());
    if (!focusable) m_poManager->DropObject(this);
  }
}

void CKD_ZNavigationObj::SetState(uint8_t state) {
  if (!m_bEnabled) ORV::Report("CKD_ZNavigationObj::SetState: This Button is disabled! This operation is not valid!");
  m_uState = m_uPreviousState = state;
  m_bStateChanged = true;
  MarkDirty();
}

void CKD_ZNavigationObj::ChangeState(uint8_t state) {
  if (m_uState == state) return;
  m_uState = state;
  m_bStateChanged = true;
  MarkDirty();
}

void CKD_ZNavigationObj::SetEnabled(bool enabled) {
  if (m_bEnabled == enabled) return;
  m_bEnabled = enabled;
  // The twin in the other tree takes it at the next synchronisation: left
  // unmarked, the button kept its old state on every other frame.
  MarkDirty();
  if (m_poManager) m_poManager->DropObject(this);
}

// After ChangeState(kPressed) the first Frame finds the flag raised, runs the base with state 4
// and clears the flag. The second turns 4 into 2 before the base runs, and a later one turns 2
// into 1 once the focus is elsewhere.
void CKD_ZNavigationObj::Frame(float dt) {
  if (!m_bStateChanged) {
    if (m_uState == kPressed)
      m_uState = kFocused;
    else if (m_uState == kFocused && m_poManager && !m_poManager->IsFocused(this))
      m_uState = kNormal;
  }
  m_bStateChanged = false;
  CKD_ZPlacedObj::Frame(dt);
  if (m_uState != m_uPreviousState) {
    m_uPreviousState = m_uState;
    MarkDirty();
  }
}

void CKD_ZNavigationObj::PropagateVisible(bool parentVisible) {
  // Taken on both sides of the base call, so a repeated call with the same outcome disturbs
  // neither links nor state.
  const bool was = IsEffectivelyVisible();
  CKD_ZPlacedObj::PropagateVisible(parentVisible);
  const bool now = IsEffectivelyVisible();
  if (was == now || !m_poManager) return;
  if (now) {
    m_poManager->InvalidateAll(GetBuffer());
    ResetLinks();
    m_uState = m_uPreviousState = kNormal;
  } else {
    m_poManager->DropObject(this);
    if (m_uState != kHidden) m_uState = kHidden;
  }
}

void CKD_ZNavigationObj::Remove() {
  if (m_poManager) {
    m_poManager->DropObject(this);
    m_poManager->Unlink(this);
  }
  CKD_ZPlacedObj::Remove();
}

void CKD_ZNavigationObj::Reuse() {
  if (m_poManager) m_poManager->DropObject(this);
  ResetLinks();
  m_bStateChanged = false;
  CKD_ZPlacedObj::Reuse();
}

void CKD_ZNavigationObj::Restart() {
  m_uState = m_uPreviousState = kNormal;
  m_uShown = 0;
  ResetLinks();
  m_iDefault = -1;
  CKD_ZPlacedObj::Restart();
}

void CKD_ZNavigationObj::RemoveChildren() {
  // Zero differs from the normal, focused and pressed states, so the next Frame finds a change and
  // marks the object dirty again.
  m_uPreviousState = 0;
  m_uShown = 0;
  CKD_ZPlacedObj::RemoveChildren();
}

void CKD_ZNavigationObj::CopyFromTwin() {
  CKD_ZPlacedObj::CopyFromTwin();
  auto* twin = static_cast<CKD_ZNavigationObj*>(GetTwin());
  if (!twin) return;
  m_uState = twin->m_uState;
  m_uPreviousState = twin->m_uPreviousState;
  // A press made just before the swap still runs its press and release.
  m_bStateChanged = twin->m_bStateChanged;
  m_bSilenceNext = twin->m_bSilenceNext;
  m_uShown = twin->m_uShown;
  m_bNavigable = twin->m_bNavigable;
  m_bShortcut = twin->m_bShortcut;
  m_bEnabled = twin->m_bEnabled;
  m_iDefault = twin->m_iDefault;
  // Links map to the twins of the linked objects; one without a twin
  // needs a search.
  for (int d = 0; d < 4; ++d) {
    CKD_ZNavigationObj* linked = twin->m_apLinks[d];
    CKD_ZNavigationObj* mapped = linked ? static_cast<CKD_ZNavigationObj*>(linked->GetTwin()) : nullptr;
    m_apLinks[d] = mapped;
    m_abSearch[d] = twin->m_abSearch[d] || (linked && !mapped);
  }
}

void CKD_ZNavigationObj::ResetLinks() {
  for (int d = 0; d < 4; ++d) {
    m_apLinks[d] = nullptr;
    m_abSearch[d] = true;
  }
}

void CKD_ZNavigationObj::DropLinksTo(const CKD_ZNavigationObj* other) {
  for (int d = 0; d < 4; ++d)
    if (m_apLinks[d] == other) {
      m_apLinks[d] = nullptr;
      m_abSearch[d] = true;
    }
}

// A null link can be a settled answer, "nothing that way", so m_abSearch and not the pointer tells
// whether to search. A cached neighbour that has become unavailable is searched for again, and the
// new answer, null included, is cached and marked for the twin.
CKD_ZNavigationObj* CKD_ZNavigationObj::GetNeighbour(int direction) {
  if (direction < 0 || direction > 3) return nullptr;
  CKD_ZNavigationObj* linked = m_apLinks[direction];
  if (!m_abSearch[direction] && (!linked || linked->IsAvailable())) return linked;
  linked = m_poManager ? m_poManager->NavObjSearchFunct(this, direction) : nullptr;
  m_apLinks[direction] = linked;
  m_abSearch[direction] = false;
  MarkDirty();
  return linked;
}
