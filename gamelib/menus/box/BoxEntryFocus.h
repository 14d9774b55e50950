// The pit box's entry the player opened last (engineer, bike set-up,
// options, ...), kept by its button's name so that every box finds it:
// coming back from that entry's pages, the box focuses it again. Leaving
// the box (the race button, back) forgets it, and the next box starts on
// its first entry.
#pragma once

class CKD_ZNavigationMng;
class CKD_ZOMultiStateTextButton;
class CKD_ZPlacedObj;
struct SKD_ZTransition;

namespace BoxEntryFocus {

// A press the box accepted: one of its entries is kept; the race button
// or the back button (back) leaves the box and forgets it.
void Note(const SKD_ZTransition* transition, const CKD_ZPlacedObj* back, CKD_ZOMultiStateTextButton* buttons,
          int count);
void Forget();
// The name of the entry kept, null for none.
const char* Kept();
// Focuses the kept entry once its look is placed; true when done (also
// when there is nothing to focus).
bool Restore(CKD_ZNavigationMng* navigation, CKD_ZOMultiStateTextButton* buttons, int count);

}  // namespace BoxEntryFocus
