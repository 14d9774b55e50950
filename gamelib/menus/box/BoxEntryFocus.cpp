/*
 * Keeps the name of the last opened box entry in one buffer shared by all boxes and gives that
 * entry the focus again later. Note fills or clears the buffer on a press, and Restore reads it
 * without clearing it. A caller repeats Restore until it returns true.
 */
#include "gamelib/menus/box/BoxEntryFocus.h"

#include <cstring>

#include "gamelib/menus/widgets/CKD_ZOMultiStateTextButton.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZStrings.h"
#include "libs/plyxplayer/ZTransition.h"

namespace {
// Holds a copy, so the name outlives the buttons it came from; an empty string means none kept.
char g_szBoxEntry[SKD_ZTransition::kNameSize] = {0};
}  // namespace

namespace BoxEntryFocus {

void Note(const SKD_ZTransition* transition, const CKD_ZPlacedObj* back, CKD_ZOMultiStateTextButton* buttons,
          int count) {
  if (!transition) return;
  if (back && transition->IsForObject(back)) {
    Forget();
    return;
  }
  // A transition that matches no button leaves the kept name as it was.
  for (int b = 0; b < count; ++b) {
    CKD_ZPlacedObj* look = buttons[b].Current().GetPlacedObj();
    if (!look || !transition->IsForObject(look)) continue;
    // The press is matched on the current look, but the name comes from state 0, so it is the same
    // whichever state was showing.
    const char* name = buttons[b].StateButton(0).GetName();
    // The race button leaves the box: the next one starts afresh.
    if (!name || ZEqualNoCase(name, "BTN_race") || std::strlen(name) >= sizeof g_szBoxEntry) {
      Forget();
    } else {
      std::strcpy(g_szBoxEntry, name);
    }
    return;
  }
}

void Forget() { g_szBoxEntry[0] = 0; }

const char* Kept() { return g_szBoxEntry[0] ? g_szBoxEntry : nullptr; }

bool Restore(CKD_ZNavigationMng* navigation, CKD_ZOMultiStateTextButton* buttons, int count) {
  if (!Kept()) return true;
  for (int b = 0; b < count; ++b) {
    const char* name = buttons[b].StateButton(0).GetName();
    if (!name || !ZEqualNoCase(name, g_szBoxEntry)) continue;
    CKD_ZNavigationObj* look = buttons[b].Current().GetNavigationObj();
    if (!look || !navigation) return false;  // not placed yet
    navigation->SetFocus(look);
    return true;
  }
  return true;  // this box has no such entry: it starts on its first
}

}  // namespace BoxEntryFocus
