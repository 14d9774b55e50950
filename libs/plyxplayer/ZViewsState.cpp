/*
 * Saves the state of movies lying under a dialog, holds them, and puts them back. AddFile records
 * a movie, applies the flags and opens an input hold; navigation labels met during the hold are
 * noted there, and Restore lets the last of them override the saved input state. A second list
 * remembers which page holds others through which table, so that Join can add a page opened later
 * to the same tables. The input holds and the page holds are process-wide, each under its own
 * mutex.
 */
#include "libs/plyxplayer/ZViewsState.h"

#include <mutex>
#include <unordered_map>
#include <vector>

#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZInputHolds.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZViewHolds.h"
#include "orv/Report.h"

namespace {

// The label is -1 while none was heard, 0 when the last one turned input off and 1 when it turned
// it on.
struct SHold {
  bool keepsOff = false;
  int label = -1;
};

std::mutex g_holdsLock;
std::unordered_map<const CKD_ZFlashFile*, SHold>& Holds() {
  static std::unordered_map<const CKD_ZFlashFile*, SHold> holds;
  return holds;
}

// A page's hold over the movies below it: its table, the page and the
// flags it saved them with.
struct SViewHold {
  // Neither pointer is owned and Join follows both, so End or Forget must run before the table or
  // the page is destroyed.
  CKD_ZViewsState* state;
  const CKD_ZFlashFile* holder;
  int flags;
};

std::mutex g_viewHoldsLock;
std::vector<SViewHold>& ViewHolds() {
  static std::vector<SViewHold> holds;
  return holds;
}

}  // namespace

void ZViewHolds::Begin(CKD_ZViewsState* state, const CKD_ZFlashFile* holder, int flags) {
  // Flags that only hide, pause or suspend start no page hold: 4 is ignored, while 5 (hidden and
  // input off) is kept.
  if (!state || !holder || !(flags & (CKD_ZViewsState::kInputOff | CKD_ZViewsState::kNavigationLocked))) return;
  std::lock_guard<std::mutex> lock(g_viewHoldsLock);
  // One hold per table: beginning again with the same table replaces its holder and flags.
  for (SViewHold& hold : ViewHolds())
    if (hold.state == state) {
      hold = SViewHold{state, holder, flags};
      return;
    }
  ViewHolds().push_back(SViewHold{state, holder, flags});
}

void ZViewHolds::End(const CKD_ZViewsState* state) {
  std::lock_guard<std::mutex> lock(g_viewHoldsLock);
  std::erase_if(ViewHolds(), [state](const SViewHold& hold) { return hold.state == state; });
}

void ZViewHolds::Join(CKD_ZFlashFile* movie) {
  if (!movie) return;
  // The matching holds are copied so that AddFile, which calls into the movie, runs after the lock
  // is released. The mutex is not recursive, so a call back into Begin, End or Forget under it
  // would deadlock.
  std::vector<SViewHold> joined;
  {
    std::lock_guard<std::mutex> lock(g_viewHoldsLock);
    // The layer must be strictly higher: a page on layer 3 takes in a movie on layer 2, but not
    // one on layer 3.
    for (const SViewHold& hold : ViewHolds())
      if (hold.holder != movie && hold.holder->GetPlayer() == movie->GetPlayer() &&
          hold.holder->GetLayer() > movie->GetLayer())
        joined.push_back(hold);
  }
  for (const SViewHold& hold : joined) hold.state->AddFile(movie, hold.flags);
}

void ZViewHolds::Forget(const CKD_ZFlashFile* holder) {
  std::lock_guard<std::mutex> lock(g_viewHoldsLock);
  std::erase_if(ViewHolds(), [holder](const SViewHold& hold) { return hold.holder == holder; });
}

void ZInputHolds::Begin(CKD_ZFlashFile* movie, bool keepsOff) {
  std::lock_guard<std::mutex> lock(g_holdsLock);
  // A second hold (a table saved into twice, or two pages stacked) keeps
  // what the first one heard.
  SHold& hold = Holds()[movie];
  // Once one hold keeps input off, a later one without that flag does not loosen it.
  hold.keepsOff = hold.keepsOff || keepsOff;
}

int ZInputHolds::End(CKD_ZFlashFile* movie) {
  std::lock_guard<std::mutex> lock(g_holdsLock);
  auto it = Holds().find(movie);
  if (it == Holds().end()) return -1;
  // The hold is erased along with its answer, so another End for the same movie gives -1 until a
  // new Begin.
  const int label = it->second.label;
  Holds().erase(it);
  return label;
}

// Notes the label even when the answer is true, which tells the caller that the hold keeps input
// off. The noted value takes effect at Restore.
bool ZInputHolds::NoteNavigationLabel(CKD_ZFlashFile* movie, bool enabled) {
  std::lock_guard<std::mutex> lock(g_holdsLock);
  auto it = Holds().find(movie);
  if (it == Holds().end()) return false;
  it->second.label = enabled ? 1 : 0;
  return it->second.keepsOff;
}

bool ZInputHolds::IsHeld(const CKD_ZFlashFile* movie) {
  std::lock_guard<std::mutex> lock(g_holdsLock);
  return Holds().count(movie) != 0;
}

void ZInputHolds::Forget(CKD_ZFlashFile* movie) {
  std::lock_guard<std::mutex> lock(g_holdsLock);
  Holds().erase(movie);
}

bool CKD_ZViewsState::AddFile(CKD_ZFlashFile* movie, int flags) {
  if (!movie) return false;
  SEntry* e = nullptr;
  // Slots fill from the front and are emptied only all together by Clear, so the used ones stay
  // contiguous.
  for (SEntry& entry : m_aEntries) {
    if (!entry.movie) {
      e = &entry;
      break;
    }
  }
  if (!e) {
    ORV::Report("CKD_ZViewsState::AddFile: Too many view active at the same time!");
    return false;
  }
  CKD_ZDisplayList* list = movie->GetDisplayList();
  // The navigation lock and view-update suspension live in the movie's
  // navigation manager (a movie without one has neither).
  CKD_ZNavigationMng* nav = movie->GetNavigation();
  *e = SEntry{movie,
              movie->IsInputEnabled(),
              nav && nav->IsLocked(),
              list ? list->IsVisible() : true,
              !movie->IsPaused(),
              nav && nav->IsSuspended()};
  // The flags are applied only after the entry is written, or the held state would be saved as the
  // original. With flags 3 on an unlocked movie that has input, the entry keeps input on and
  // unlocked, and Restore gives both back.
  if (nav && (flags & kNavigationLocked)) nav->SetLocked(true);
  if (nav && (flags & kViewUpdatesSuspended)) nav->SetSuspended(true);
  if (flags & kPaused) movie->Pause();
  if (flags & kInputOff) movie->SetInputEnabled(false);
  // Opened whatever the flags, so that labels are noted for movies that keep their input as well.
  ZInputHolds::Begin(movie, (flags & kInputOff) != 0);
  if ((flags & kHidden) && list) list->SetVisible(false);
  return true;
}

void CKD_ZViewsState::Restore(CKD_ZFlashFile* movie) {
  // A table saved into twice holds the movie twice: its first entry is
  // what the movie had before anything stood over it.
  for (SEntry& e : m_aEntries) {
    // The used slots are contiguous, so the first empty one ends the search; a movie that was not
    // saved is left untouched.
    if (!e.movie) return;
    if (e.movie != movie) continue;
    // A navigation label the movie met while held speaks last.
    const int label = ZInputHolds::End(movie);
    // A movie saved with input on that met a label turning it off comes back off; with no label
    // (-1) the saved value counts.
    movie->SetInputEnabled(label >= 0 ? label != 0 : e.inputEnabled);
    if (CKD_ZNavigationMng* nav = movie->GetNavigation()) {
      nav->SetLocked(e.navigationLocked);
      nav->SetSuspended(e.viewUpdatesSuspended);
    }
    if (CKD_ZDisplayList* list = movie->GetDisplayList()) list->SetVisible(e.visible);
    // Pause and Resume are called only when the running state differs from the saved one.
    if (e.wasRunning && movie->IsPaused())
      movie->Resume();
    else if (!e.wasRunning && !movie->IsPaused())
      movie->Pause();
    return;
  }
}

// Forgets the entries without changing any movie, so Restore has to come before it.
void CKD_ZViewsState::Clear() {
  for (SEntry& e : m_aEntries) e = SEntry{};
}

int CKD_ZViewsState::GetCount() const {
  int n = 0;
  for (const SEntry& e : m_aEntries)
    if (e.movie) ++n;
  return n;
}
