// The menu input's pointer: a press of the pointer's main button at a point
// of the menu screen (the window's client area scaled to the menus' screen
// size). Any thread may queue one for a menu input manager; its Update makes
// the first press queued since the last update the current click, which
// the pages' navigation managers read while they hold the manager's lock,
// as they read its queue. Pages run their navigation on their own movie
// frames, which not every update brings, so the click stays current until
// a page's button takes it or a fifth of a second has passed. A click is
// one event: it never repeats, and never carries into a page that opens
// because of it.
//
// The navigation manager gives a click to the page's button under it (its
// hit area; the one listed last, drawn on top, where buttons overlap): a
// navigable button takes the focus and goes to the page as OK would, a
// "PCBTN_" shortcut as its own key would; when the page lets the message
// through, the button is pressed. The page reads a button first where it
// knows better (SKD_ZPointerAction): an option row's arrows, which the focus
// never rests on, stand for the row's left and right, and the row itself
// for its focus alone. That message then goes to the page alone, as from
// its key, and never moves the focus by itself.
#pragma once

#include <cstdint>

#include "orv/GVector.h"

class CKD_ZInputMng;
class CKD_ZPlacedObj;

// What the page reads a clicked button as: the object to focus first (none
// keeps the focus where it is) and the menu action (CKD_ZInputMng) the page
// then gets, or none.
struct SKD_ZPointerAction {
  // The action of a click that only moves the focus.
  static constexpr uint8_t kFocusOnly = 0xFF;

  CKD_ZPlacedObj* focus = nullptr;
  uint8_t action = kFocusOnly;
};

// Whether object is the bound one or its twin in the other display-list
// buffer.
bool ZIsSameObject(const CKD_ZPlacedObj* object, const CKD_ZPlacedObj* bound);

// A value control's row and its two arrows, which the focus never rests
// on: a click on the left one stands for left on the row (focused first;
// none keeps the focus), on the right one for right, on the row itself for
// the row's focus alone. False for any other object.
bool ZPointerOnArrows(const CKD_ZPlacedObj* object, const CKD_ZPlacedObj* left, const CKD_ZPlacedObj* right,
                      CKD_ZPlacedObj* row, SKD_ZPointerAction* action);

void ZQueuePointerPress(CKD_ZInputMng* input, float x, float y);
// The current click of that manager; false when there is none.
bool ZGetPointerPress(const CKD_ZInputMng* input, ORV::GVector2* at);
// A button took the click.
void ZTakePointerPress(const CKD_ZInputMng* input);

// For the input manager: its update (of dt seconds) makes a queued press
// the current click and ages the current one; its destruction forgets both.
void ZUpdatePointerPress(const CKD_ZInputMng* input, float dt);
void ZForgetPointer(const CKD_ZInputMng* input);
