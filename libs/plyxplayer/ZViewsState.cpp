#include "libs/plyxplayer/ZViewsState.h"

#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "orv/Report.h"

bool CKD_ZViewsState::AddFile(CKD_ZFlashFile* movie, int flags) {
  if (!movie) return false;
  SEntry* e = nullptr;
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
  if (nav && (flags & kNavigationLocked)) nav->SetLocked(true);
  if (nav && (flags & kViewUpdatesSuspended)) nav->SetSuspended(true);
  if (flags & kPaused) movie->Pause();
  if (flags & kInputOff) movie->SetInputEnabled(false);
  if ((flags & kHidden) && list) list->SetVisible(false);
  return true;
}

void CKD_ZViewsState::Restore(CKD_ZFlashFile* movie) {
  // A table saved into twice holds the movie twice: its first entry is
  // what the movie had before anything stood over it.
  for (SEntry& e : m_aEntries) {
    if (!e.movie) return;
    if (e.movie != movie) continue;
    movie->SetInputEnabled(e.inputEnabled);
    if (CKD_ZNavigationMng* nav = movie->GetNavigation()) {
      nav->SetLocked(e.navigationLocked);
      nav->SetSuspended(e.viewUpdatesSuspended);
    }
    if (CKD_ZDisplayList* list = movie->GetDisplayList()) list->SetVisible(e.visible);
    if (e.wasRunning && movie->IsPaused())
      movie->Resume();
    else if (!e.wasRunning && !movie->IsPaused())
      movie->Pause();
    return;
  }
}

void CKD_ZViewsState::Clear() {
  for (SEntry& e : m_aEntries) e = SEntry{};
}

int CKD_ZViewsState::GetCount() const {
  int n = 0;
  for (const SEntry& e : m_aEntries)
    if (e.movie) ++n;
  return n;
}
