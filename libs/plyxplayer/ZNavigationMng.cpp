/*
 * Keeps one list of navigation objects and one focus slot for each of the display list's two
 * buffers, and turns pad and pointer input into focus moves and presses. Frame drives it: it
 * repairs the focus, then feeds queued messages through Offer to Act, then handles the pointer's
 * move, click and wheel. The listener is asked first and can take an input away from the default
 * handling. SetFocus and RefreshFocus fill only the current buffer's slot, and after a buffer
 * change GetFocus reaches the focus through the object's twin.
 */
#include "libs/plyxplayer/ZNavigationMng.h"

#include <atomic>

#include "libs/plyxplayer/ZCharacter.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZMenuPointer.h"
#include "libs/plyxplayer/ZNavigationObj.h"
#include "libs/plyxplayer/ZStrings.h"
#include "orv/Report.h"

namespace {

// Stored as inverses, so that a pixel distance becomes a screen fraction by multiplying; the
// initial screen is 1280 by 720.
std::atomic<float> g_fMenuInverseWidth{1.0f / 1280.0f};
std::atomic<float> g_fMenuInverseHeight{1.0f / 720.0f};

bool NavPadOk(int pad) {
  if (pad >= 0 && pad < CKD_ZNavigationMng::kPads) return true;
  ORV::Report("CKD_ZNavigationMng: Index of the pad out of range");
  return false;
}

// Accepts null, so callers can test the result of GetFocus or an empty candidate directly.
bool NavUsable(const CKD_ZNavigationObj* o) { return o && o->IsNavigable() && o->IsAvailable(); }

}  // namespace

void SKD_ZMenuScreen::SetVirtualSize(float width, float height) {
  // A zero or negative size keeps the earlier value, which also avoids a division by zero; width
  // and height are judged separately.
  if (width > 0.0f) g_fMenuInverseWidth.store(1.0f / width);
  if (height > 0.0f) g_fMenuInverseHeight.store(1.0f / height);
}
float SKD_ZMenuScreen::InverseWidth() { return g_fMenuInverseWidth.load(); }
float SKD_ZMenuScreen::InverseHeight() { return g_fMenuInverseHeight.load(); }

CKD_ZNavigationMng::CKD_ZNavigationMng(CKD_ZFlashFile* movie, CKD_ZInputMng* input)
    : m_poMovie(movie), m_poInput(input) {
  ResetPadStates();
}

CKD_ZNavigationMng::~CKD_ZNavigationMng() {
  // Objects still listed outlive their manager only while the movie tears
  // down: they forget it.
  for (int b = 0; b < 2; ++b)
    while (CKD_ZNavigationObj* o = m_apLists[b]) {
      // Unlink moves the list head on to the next object, which is what ends this loop.
      Unlink(o);
      o->ForgetManager();
    }
}

int CKD_ZNavigationMng::CurrentBuffer() const {
  CKD_ZDisplayList* list = m_poMovie ? m_poMovie->GetDisplayList() : nullptr;
  // Without a movie or display list everything falls back to buffer 0.
  return list ? list->UpdateBuffer() : 0;
}

void CKD_ZNavigationMng::Add(CKD_ZNavigationObj* object, int buffer) {
  // Objects are appended at the tail, and that order matters: RefreshFocus takes the first match
  // in the list, while ObjectAt takes the last.
  CKD_ZNavigationObj** head = &m_apLists[buffer & 1];
  CKD_ZNavigationObj* last = *head;
  while (last && last->m_poListNext) last = last->m_poListNext;
  object->m_poListPrev = last;
  object->m_poListNext = nullptr;
  if (last)
    last->m_poListNext = object;
  else
    *head = object;
}

void CKD_ZNavigationMng::Unlink(CKD_ZNavigationObj* object) {
  for (int b = 0; b < 2; ++b) {
    // Both buffers are checked, as the object's own buffer is not consulted; a focus slot or head
    // left pointing at an unlinked object would be followed later.
    if (m_apFocus[b] == object) m_apFocus[b] = nullptr;
    if (m_apLists[b] == object) m_apLists[b] = object->m_poListNext;
  }
  if (object->m_poListPrev) object->m_poListPrev->m_poListNext = object->m_poListNext;
  if (object->m_poListNext) object->m_poListNext->m_poListPrev = object->m_poListPrev;
  object->m_poListPrev = object->m_poListNext = nullptr;
}

void CKD_ZNavigationMng::InvalidateAll(int buffer) {
  for (CKD_ZNavigationObj* o = m_apLists[buffer & 1]; o; o = o->m_poListNext) {
    o->ResetLinks();
    o->MarkDirty();
  }
}

void CKD_ZNavigationMng::DropObject(CKD_ZNavigationObj* object) {
  const int b = object->GetBuffer() & 1;
  // Neighbour links to the object are cut throughout its buffer. The object itself stays in the
  // list until Unlink takes it out.
  for (CKD_ZNavigationObj* o = m_apLists[b]; o; o = o->m_poListNext) o->DropLinksTo(object);
  if (m_apFocus[b] == object) {
    // The next refresh takes the object at its place, the default or the
    // first available one.
    ORV::GVector2 middle;
    if (object->GetCharacter() && object->GetCharacter()->GetMiddlePoint(object, &middle)) {
      m_vRefocusPoint = middle;
      m_bRefocusByPoint = true;
    }
    m_apFocus[b] = nullptr;
  }
}

CKD_ZNavigationObj* CKD_ZNavigationMng::GetFocus() const {
  const int b = CurrentBuffer();
  if (m_apFocus[b]) return m_apFocus[b];
  // The other tree's focus, through its twin in this one.
  CKD_ZNavigationObj* other = m_apFocus[1 - b];
  return other ? static_cast<CKD_ZNavigationObj*>(other->GetTwin()) : nullptr;
}

bool CKD_ZNavigationMng::IsFocused(const CKD_ZNavigationObj* object) const {
  // Asking with null means asking whether no object has the focus in either buffer.
  if (!object) return !m_apFocus[0] && !m_apFocus[1];
  const int b = object->GetBuffer() & 1;
  // A focus in the object's own buffer decides alone; the twin counts only while that slot is
  // empty.
  if (m_apFocus[b]) return m_apFocus[b] == object;
  return m_apFocus[1 - b] && m_apFocus[1 - b]->GetTwin() == object;
}

void CKD_ZNavigationMng::ClearFocus() {
  m_apFocus[0] = m_apFocus[1] = nullptr;
  m_bRefocusByPoint = false;
}

void CKD_ZNavigationMng::SetFocus(CKD_ZNavigationObj* object) {
  const int b = CurrentBuffer();
  // The old object goes back to normal before the new one is focused, so setting the focus to the
  // object that already has it still ends in the focused state.
  if (CKD_ZNavigationObj* old = GetFocus()) old->ChangeState(CKD_ZNavigationObj::kNormal);
  m_apFocus[b] = object;
  // Emptying the other slot leaves a single focus; otherwise a stale one would show up again once
  // the buffers change places.
  m_apFocus[1 - b] = nullptr;
  if (object) object->ChangeState(CKD_ZNavigationObj::kFocused);
}

void CKD_ZNavigationMng::RefreshFocus() {
  const int b = CurrentBuffer();
  if (CKD_ZNavigationObj* old = GetFocus()) old->ChangeState(CKD_ZNavigationObj::kNormal);
  CKD_ZNavigationObj* candidate = nullptr;
  // Candidates are tried in three passes: an object covering the remembered point, then a default
  // object, then the first usable one. Each pass runs only while no candidate has been found.
  if (m_bRefocusByPoint) {
    for (CKD_ZNavigationObj* o = m_apLists[b]; o && !candidate; o = o->m_poListNext)
      if (NavUsable(o) && o->GetCharacter() && o->GetCharacter()->IsPointInside(o, m_vRefocusPoint)) candidate = o;
    // The point serves one refresh only, whether or not an object was found there.
    m_bRefocusByPoint = false;
  }
  if (!NavUsable(candidate)) candidate = nullptr;
  for (CKD_ZNavigationObj* o = m_apLists[b]; o && !candidate; o = o->m_poListNext)
    if (o->IsDefault() && NavUsable(o)) candidate = o;
  for (CKD_ZNavigationObj* o = m_apLists[b]; o && !candidate; o = o->m_poListNext)
    if (NavUsable(o)) candidate = o;
  // With no usable object this stores null, so Frame comes back here on later frames until one
  // turns up.
  m_apFocus[b] = candidate;
  m_apFocus[1 - b] = nullptr;
  if (candidate) candidate->ChangeState(CKD_ZNavigationObj::kFocused);
}

void CKD_ZNavigationMng::SaveFocusPath() {
  // Level 0 is the focus itself and higher levels are its ancestors. With no focus the path stays
  // empty, and SetFocusByPath then returns false.
  m_uPathLevels = 0;
  // Objects nested deeper than the path's ten levels keep their ten
  // nearest ancestors' path only: the search then fails and the refresh
  // decides.
  for (CKD_ZPlacedObj* o = GetFocus(); o && m_uPathLevels < kMaxPathLevels; o = o->GetParent())
    m_aPath[m_uPathLevels++] = SPathLevel{o->GetDepth(), o->GetCharacterId()};
}

bool CKD_ZNavigationMng::SetFocusByPath() {
  if (m_uPathLevels == 0) return false;
  CKD_ZDisplayList* list = m_poMovie ? m_poMovie->GetDisplayList() : nullptr;
  CKD_ZPlacedObj* o = list ? list->GetUpdateRoot() : nullptr;
  // The path is walked from the outermost level inwards, matching siblings by depth. A focus at
  // depth 4 inside a clip at depth 2 is saved as 4, 2 and looked up as 2, then 4.
  for (int level = m_uPathLevels - 1;; --level) {
    while (o && o->GetDepth() != m_aPath[level].depth) o = o->GetNextSibling();
    if (!o) return false;
    if (level == 0) break;
    o = o->GetFirstChild();
  }
  // Only the innermost character has to match; ancestors are matched by depth alone.
  if (o->GetCharacterId() != m_aPath[0].character) return false;
  const int b = CurrentBuffer();
  // The pool test must come before the cast, since the walk can end on a placed object that is no
  // navigation object.
  CKD_ZNavigationObj* found = o->FromNavigationPool() ? static_cast<CKD_ZNavigationObj*>(o) : nullptr;
  if (NavUsable(found)) {
    m_apFocus[b] = found;
    m_apFocus[1 - b] = nullptr;
    found->ChangeState(CKD_ZNavigationObj::kFocused);
    return true;
  }
  ORV::GVector2 middle;
  // The object is there but cannot take the focus, so its middle becomes the point at which
  // RefreshFocus looks first.
  if (o->GetCharacter() && o->GetCharacter()->GetMiddlePoint(o, &middle)) {
    m_vRefocusPoint = middle;
    m_bRefocusByPoint = true;
  }
  // With both slots empty, RefreshFocus finds no old focus to set back to normal. The result is
  // true even if it finds no candidate, because the path itself was found.
  m_apFocus[0] = m_apFocus[1] = nullptr;
  RefreshFocus();
  return true;
}

CKD_ZNavigationObj* CKD_ZNavigationMng::NavObjSearchFunct(CKD_ZNavigationObj* object, int direction) {
  // The order is up, down, left, right, with y growing downwards; Act hands over direction numbers
  // in this same order.
  static const ORV::GVector2 kDirections[4] = {{0.0f, -1.0f}, {0.0f, 1.0f}, {-1.0f, 0.0f}, {1.0f, 0.0f}};
  if (direction < 0 || direction > 3) {
    ORV::Report("CKD_ZNavigationMng::NavObjSearchFunct: Unable to understand the direction for the search!");
    return nullptr;
  }
  ORV::GVector2 origin;
  if (!object || !object->GetCharacter() || !object->GetCharacter()->GetMiddlePoint(object, &origin)) return nullptr;
  // The step lies across the search direction: 5 pixels sideways for up and down, 5 pixels
  // vertically for left and right. At a width of 1280 that is 5 / 1280, about 0.0039.
  const ORV::GVector2 step = direction < 2 ? ORV::GVector2(5.0f * SKD_ZMenuScreen::InverseWidth(), 0.0f)
                                           : ORV::GVector2(0.0f, 5.0f * SKD_ZMenuScreen::InverseHeight());
  // Starting one step back makes k = 0, 1, 2 cast three parallel rays, at minus one step, through
  // the middle and at plus one step, so slightly misaligned buttons are still met.
  const ORV::GVector2 start(origin.x - step.x, origin.y - step.y);
  auto search = [&](const ORV::GVector2& along, bool farthest) {
    CKD_ZNavigationObj* best = nullptr;
    float bestDistance = 0.0f;
    for (CKD_ZNavigationObj* o = m_apLists[object->GetBuffer() & 1]; o; o = o->m_poListNext) {
      if (o == object || !NavUsable(o) || !o->GetCharacter()) continue;
      for (int k = 0; k < 3; ++k) {
        const ORV::GVector2 from(start.x + k * step.x, start.y + k * step.y);
        ORV::GVector2 hit;
        if (!o->GetCharacter()->Intersection(o, from, along, &hit)) continue;
        // Squared distances are enough for ranking, and all three rays measure from the same start
        // point.
        const float d = (hit.x - start.x) * (hit.x - start.x) + (hit.y - start.y) * (hit.y - start.y);
        // The comparison is strict, so of two objects equally far away the one earlier in the list
        // wins.
        if (!best || (farthest ? d > bestDistance : d < bestDistance)) {
          best = o;
          bestDistance = d;
        }
      }
    }
    return best;
  };
  CKD_ZNavigationObj* found = search(kDirections[direction], false);
  // Wrapping looks the opposite way and takes the farthest hit. In a column of three buttons, down
  // from the lowest finds nothing below, so the search upwards returns the top one.
  if (!found && m_bWrap)
    found = search(ORV::GVector2(-kDirections[direction].x, -kDirections[direction].y), true);
  return found;
}

void CKD_ZNavigationMng::Press(CKD_ZNavigationObj* object) {
  if (object) object->ChangeState(CKD_ZNavigationObj::kPressed);
}

bool CKD_ZNavigationMng::PressShortcut(const char* const* names, int count) {
  // The first object of one of the names; one not available leaves the
  // key without effect.
  for (CKD_ZNavigationObj* o = m_apLists[CurrentBuffer()]; o; o = o->m_poListNext)
    for (int i = 0; i < count; ++i)
      if (ZEqualNoCase(o->GetName(), names[i])) {
        // True means that a button of that name exists, even if it was not in a state to be
        // pressed; the search does not go on to another of the same name.
        if (o->IsAvailable() && o->IsEnabled()) Press(o);
        return true;
      }
  return false;
}

void CKD_ZNavigationMng::Offer(const SInputMessage& m) {
  // The pad and action ranges are checked before either array is indexed with them.
  if (m.released || m.pad >= kPads || m.action >= CKD_ZInputMng::kActions || !m_abPadEnabled[m.pad]) return;
  if (m.repeat) {
    // Only moves repeat, and only on the page that saw the key go down.
    if (!m_abSawPress[m.pad][m.action] || !CKD_ZInputMng::Repeats(m.action)) return;
  } else {
    // Remembered for the repeats that follow; Frame clears it when the release arrives.
    m_abSawPress[m.pad][m.action] = true;
  }
  Act(m);
}

void CKD_ZNavigationMng::Act(const SInputMessage& m) {
  // A false answer means the page has dealt with the input, and nothing below happens.
  if (m_poListener && !m_poListener->OnInput(&m)) return;
  static const char* const kConfirm[] = {"PCBTN_OK", "PCBTN_CONFIRM"};
  static const char* const kBack[] = {"PCBTN_BACK"};
  static const char* const kExtra[4] = {"PCBTN_EXTRA1", "PCBTN_EXTRA2", "PCBTN_EXTRA3", "PCBTN_EXTRA4"};
  switch (m.action) {
    case CKD_ZInputMng::kPovUp: case CKD_ZInputMng::kJoy1Up:
    case CKD_ZInputMng::kPovDown: case CKD_ZInputMng::kJoy1Down:
    case CKD_ZInputMng::kPovLeft: case CKD_ZInputMng::kJoy1Left:
    case CKD_ZInputMng::kPovRight: case CKD_ZInputMng::kJoy1Right: {
      CKD_ZNavigationObj* focus = GetFocus();
      if (!focus) return;
      // Values up to 3 are directions already, and the second group lies 6 higher: 8 becomes 2,
      // which is left.
      const int direction = m.action <= 3 ? m.action : m.action - 6;
      if (CKD_ZNavigationObj* next = focus->GetNeighbour(direction)) SetFocus(next);
      return;
    }
    case CKD_ZInputMng::kOk:
    case CKD_ZInputMng::kStart:
      // The focused object takes the press; the confirm buttons are looked up by name only when
      // nothing has the focus.
      if (CKD_ZNavigationObj* focus = GetFocus())
        Press(focus);
      else
        PressShortcut(kConfirm, 2);
      return;
    case CKD_ZInputMng::kCancel:
    case CKD_ZInputMng::kBack:
      PressShortcut(kBack, 1);
      return;
    case CKD_ZInputMng::kButton1: case CKD_ZInputMng::kButton2:
    case CKD_ZInputMng::kButton3: case CKD_ZInputMng::kButton4:
      // The index is the distance from kButton1, so the four button actions must stay consecutive
      // and in the order of kExtra.
      PressShortcut(&kExtra[m.action - CKD_ZInputMng::kButton1], 1);
      return;
    default:
      return;
  }
}

int CKD_ZNavigationMng::PointerPad() const {
  // Returns kPads when no pad is enabled, which callers must test for before using it as a pad
  // number.
  int pad = 0;
  while (pad < kPads && !m_abPadEnabled[pad]) ++pad;
  return pad;
}

CKD_ZNavigationObj* CKD_ZNavigationMng::ObjectAt(const ORV::GVector2& at) const {
  CKD_ZNavigationObj* hit = nullptr;
  // The loop does not stop at the first hit: a later object replaces an earlier one. Objects that
  // are available but not navigable count too, which is how Click finds the shortcuts.
  for (CKD_ZNavigationObj* o = m_apLists[CurrentBuffer()]; o; o = o->m_poListNext)
    if (o->IsAvailable() && o->GetCharacter() && o->GetCharacter()->IsPointInside(o, at)) hit = o;
  return hit;
}

// A click goes to the topmost usable object under it (ZMenuPointer.h).
void CKD_ZNavigationMng::Click(const ORV::GVector2& at) {
  // The pointer has no pad of its own, so its input goes out under the first enabled pad.
  const int pad = PointerPad();
  if (pad == kPads) return;
  CKD_ZNavigationObj* hit = ObjectAt(at);
  if (!hit) return;
  // A movie not drawn (a container while one of its tabs is entered)
  // leaves its buttons' clicks to the page shown over it; only its
  // shortcuts answer, as their keys reach it.
  if (m_poMovie && !m_poMovie->IsDrawable() && !hit->IsShortcut()) return;
  // Reached only after the checks above, so a click this movie leaves alone is not taken here.
  ZTakePointerPress(m_poInput);
  // The page reads its own buttons first: an option row's arrow stands
  // for the row's left or right, the row itself only for its focus. What
  // it stands for goes to the page alone: a click never moves the focus
  // by itself.
  SKD_ZPointerAction as;
  if (m_poListener && m_poListener->OnPointerPress(hit, &as)) {
    // The focus moves before the inputs are sent, so the page receives them with the right row
    // focused.
    if (as.focus && as.focus->FromNavigationPool()) FocusOn(static_cast<CKD_ZNavigationObj*>(as.focus));
    if (as.action == SKD_ZPointerAction::kFocusOnly) return;
    const SInputMessage m{static_cast<uint8_t>(pad), as.action, 0, 0};
    // One message goes out for each step, so 3 steps act like three presses. They go straight to
    // the listener, and Act's own focus moves stay out of it.
    for (int step = 0; step < as.steps; ++step) m_poListener->OnInput(&m);
    return;
  }
  if (hit->IsNavigable()) {
    // The object has the focus before the page is asked, as it would with a pad; a page that
    // answers false keeps the press from happening.
    SetFocus(hit);
    const SInputMessage m{static_cast<uint8_t>(pad), CKD_ZInputMng::kOk, 0, 0};
    if (m_poListener && !m_poListener->OnInput(&m)) return;
    Press(hit);
    return;
  }
  // A shortcut stands for its key, which works whether or not the page
  // lets the button itself be pressed (the pages' own bottom bars are
  // shown pressed by the page as it takes the key).
  static const struct {
    const char* name;
    uint8_t action;
  } kShortcuts[] = {{"PCBTN_OK", CKD_ZInputMng::kOk},          {"PCBTN_CONFIRM", CKD_ZInputMng::kOk},
                    {"PCBTN_BACK", CKD_ZInputMng::kCancel},    {"PCBTN_EXTRA1", CKD_ZInputMng::kButton1},
                    {"PCBTN_EXTRA2", CKD_ZInputMng::kButton2}, {"PCBTN_EXTRA3", CKD_ZInputMng::kButton3},
                    {"PCBTN_EXTRA4", CKD_ZInputMng::kButton4}};
  for (const auto& s : kShortcuts)
    if (ZEqualNoCase(hit->GetName(), s.name)) {
      // Going through Offer gives the click the same pad check and page-first order as the key.
      // PCBTN_OK therefore presses the focused object when there is one, not necessarily the
      // button clicked.
      Offer(SInputMessage{static_cast<uint8_t>(pad), s.action, 0, 0});
      return;
    }
}

// The pointer moved: the button under it takes the focus, or what the page
// says it lights. Nothing is pressed, and beside every button the focus
// stays where it is.
void CKD_ZNavigationMng::Hover(const ORV::GVector2& at) {
  if (PointerPad() == kPads || (m_poMovie && !m_poMovie->IsDrawable())) return;
  CKD_ZNavigationObj* hit = ObjectAt(at);
  if (!hit) return;
  // The page may replace this with another object or with null; without its say the button hit is
  // kept, provided it is navigable.
  CKD_ZPlacedObj* lit = hit;
  if (m_poListener && m_poListener->OnPointerOver(hit, &lit)) {
    if (!lit || !lit->FromNavigationPool()) return;
  } else if (!hit->IsNavigable()) {
    return;
  }
  FocusOn(static_cast<CKD_ZNavigationObj*>(lit));
}

void CKD_ZNavigationMng::FocusOn(CKD_ZNavigationObj* target) {
  // The page may name an object from the other buffer's tree; its twin is the one that belongs in
  // the current slot.
  if ((target->GetBuffer() & 1) != CurrentBuffer() && target->GetTwin())
    target = static_cast<CKD_ZNavigationObj*>(target->GetTwin());
  // Skipping the object already focused spares it a change to normal and back on every pointer
  // move.
  if (NavUsable(target) && GetFocus() != target) SetFocus(target);
}

// Each notch is a press of the key it stands for, and no repeat of a key
// held: a page that never saw that key go down still takes it. A notch
// that makes the page take no more input (a carousel's turn) ends them.
void CKD_ZNavigationMng::Wheel(int notches) {
  const int pad = PointerPad();
  if (pad == kPads || (m_poMovie && !m_poMovie->IsDrawable())) return;
  const bool away = notches > 0;
  uint8_t action = away ? CKD_ZInputMng::kPovUp : CKD_ZInputMng::kPovDown;
  // The value is set again because the page was handed its address and may have written to it
  // before declining.
  if (m_poListener && !m_poListener->OnPointerWheel(away, &action))
    action = away ? CKD_ZInputMng::kPovUp : CKD_ZInputMng::kPovDown;
  if (action >= CKD_ZInputMng::kActions) return;
  // The count is made positive first, so -3 sends three inputs. The flags are read again before
  // each, since Act can change them.
  for (int n = away ? notches : -notches; n > 0 && !m_bLocked && !m_bSuspended && m_bInputEnabled; --n)
    Act(SInputMessage{static_cast<uint8_t>(pad), action, 0, 0});
}

void CKD_ZNavigationMng::Frame() {
  CKD_ZNavigationObj* focus = GetFocus();
  if (focus) m_bHadFocus = true;
  const bool inputAvailable = m_bInputEnabled && !m_bLocked && !m_bSuspended;
  // An idle page told to keep its lack of focus leaves here, before any message is read.
  if (!focus && !inputAvailable && m_bKeepFocusIdle) return;
  // The focus is repaired before input is handled, so the first move of the frame has an object to
  // start from.
  if (!NavUsable(focus)) RefreshFocus();
  if (!m_poInput) return;
  // The lock covers the messages and the pointer reads alike, so any new way out of this stretch
  // has to unlock as well.
  m_poInput->Lock();
  for (int i = 0; i < m_poInput->GetMessageCount(); ++i) {
    const SInputMessage& m = m_poInput->GetMessage(i);
    // Releases count even while the page takes no input: a later press is
    // the page's own again.
    if (m.released && m.pad < kPads && m.action < CKD_ZInputMng::kActions) m_abSawPress[m.pad][m.action] = false;
    if (inputAvailable) Offer(m);
  }
  if (inputAvailable) {
    ORV::GVector2 at;
    // The move comes before the press, so hovering has settled the focus by the time a click in
    // the same frame is handled.
    if (ZGetPointerMove(m_poInput, &at)) Hover(at);
    if (ZGetPointerPress(m_poInput, &at)) Click(at);
    if (const int notches = ZGetPointerWheel(m_poInput)) Wheel(notches);
  }
  m_poInput->Unlock();
}

void CKD_ZNavigationMng::SetPadEnabled(int pad, bool enabled) {
  if (NavPadOk(pad)) m_abPadEnabled[pad] = enabled;
}

// The range test comes first and keeps a bad pad number from indexing the array; the answer is
// then false.
bool CKD_ZNavigationMng::GetPadEnabled(int pad) const { return NavPadOk(pad) && m_abPadEnabled[pad]; }

void CKD_ZNavigationMng::SetPadNeeded(int pad, bool needed) {
  if (NavPadOk(pad)) m_abPadNeeded[pad] = needed;
}

void CKD_ZNavigationMng::ResetPadStates() {
  for (int i = 0; i < kPads; ++i) {
    m_abPadNeeded[i] = false;
    // Without an input manager pad 0 alone starts enabled.
    m_abPadEnabled[i] = m_poInput ? m_poInput->IsDefaultPad(i) : i == 0;
  }
}

void CKD_ZNavigationMng::SetEnabledOnlyPad(int pad) {
  // A bad pad number leaves the present states alone instead of switching every pad off.
  if (!NavPadOk(pad)) return;
  for (int i = 0; i < kPads; ++i) m_abPadEnabled[i] = i == pad;
}

void CKD_ZNavigationMng::SetNeededOnlyPad(int pad) {
  if (!NavPadOk(pad)) return;
  for (int i = 0; i < kPads; ++i) m_abPadNeeded[i] = i == pad;
}

void CKD_ZNavigationMng::EnableAllPads(bool enabled) {
  for (bool& e : m_abPadEnabled) e = enabled;
}

void CKD_ZNavigationMng::NeedNoPad() {
  for (bool& n : m_abPadNeeded) n = false;
}

void CKD_ZNavigationMng::ApplyActivePad(int pad) {
  // A pad from 0 up becomes the only one enabled and needed, and -2 stands for pad 0. Other
  // negative values, such as -1, go back to the default pads with none needed.
  if (pad >= 0 || pad == -2) {
    const int p = pad >= 0 ? pad : 0;
    if (!NavPadOk(p)) return;
    SetEnabledOnlyPad(p);
    SetNeededOnlyPad(p);
    return;
  }
  ResetPadStates();
  NeedNoPad();
}

void CKD_ZNavigationMng::EnablePads(int count) {
  if (count < 0) return;
  for (int i = 0; i < kPads; ++i) {
    // One pad more is enabled than is needed: a count of 1 enables pads 0 and 1 but needs only pad
    // 0. A negative count changes nothing.
    m_abPadEnabled[i] = i <= count;
    m_abPadNeeded[i] = i < count;
  }
}

void CKD_ZNavigationMng::RefreshPadActions() {
  if (!m_poInput) return;
  for (int i = 0; i < kPads; ++i)
    if (m_abPadEnabled[i]) m_poInput->RefreshPadActions(i);
}
