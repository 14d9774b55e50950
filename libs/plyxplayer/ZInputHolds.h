// ZInputHolds: what a movie's input comes back to when a page opened over
// it closes. CKD_ZViewsState keeps each held movie's input as it was; a
// page that opened in the same frame as the page over it runs its first
// frame, whose navigation label enables its input, under that page. The
// label then decides what input comes back to, and while the hold keeps
// input off it does not turn it on meanwhile (keys would reach both
// pages).
#pragma once

class CKD_ZFlashFile;

namespace ZInputHolds {

void Begin(CKD_ZFlashFile* movie, bool keepsOff);
// -1 when no navigation label spoke during the hold, else 1 or 0.
int End(CKD_ZFlashFile* movie);
// A movie's navigation label; true when a hold keeps its input off (the
// label is only noted).
bool NoteNavigationLabel(CKD_ZFlashFile* movie, bool enabled);
// Whether a page over the movie holds it.
bool IsHeld(const CKD_ZFlashFile* movie);
// The movie is going away.
void Forget(CKD_ZFlashFile* movie);

}  // namespace ZInputHolds
