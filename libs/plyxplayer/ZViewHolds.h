// ZViewHolds: the pages a page over them holds. A page that opens over
// others (a question) saves them into its CKD_ZViewsState with their input
// off or their navigation locked; a page opened under it while it is up (a
// page reopened in the same frame as the question over it) joins that
// hold when its navigation label turns its input on, so that it does not
// take the keys under the question, and comes back with the others when
// the table is restored. A hold ends when the player restores its table
// or its page closes; the table outlives it.
#pragma once

class CKD_ZFlashFile;
class CKD_ZViewsState;

namespace ZViewHolds {

// Only holds that keep input off or lock the navigation are kept.
void Begin(CKD_ZViewsState* state, const CKD_ZFlashFile* holder, int flags);
void End(const CKD_ZViewsState* state);
// A movie not held yet joins every hold of a page on a higher layer of
// its player.
void Join(CKD_ZFlashFile* movie);
// The page is closing or going away.
void Forget(const CKD_ZFlashFile* holder);

}  // namespace ZViewHolds
