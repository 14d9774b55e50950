// The menu input's pointer: presses of the pointer's main button, its
// motion and its wheel at points of the menu screen (the window's client
// area scaled to the menus' screen size). Any thread may queue them for a
// menu input manager; its Update makes what was queued since the last
// update current, and the pages' navigation managers read it while they
// hold the manager's lock, as they read its queue.
//
// A click: the first press queued since the last update. Pages run their
// navigation on their own movie frames, which not every update brings, so
// the click stays current until a page's button takes it or a fifth of a
// second has passed. A click is one event: it never repeats, and never
// carries into a page that opens because of it.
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
//
// Motion: the last point the pointer moved to since the last update,
// current for that update alone, as a key's press is: every page taking
// input sees it once, and a pointer resting still brings none, so it never
// takes the focus back from the keys. The button under it takes the focus
// (the page reads it first: an arrow lights its row, a carousel's side
// item nothing), as a later OK or click would act on it.
//
// The wheel: the notches turned since the last update (away from the
// player positive), current for that update alone. Each notch reaches
// every page taking input as a press of the key it stands for: up or down,
// or what the page says (a carousel turns with left and right).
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
  // How many times the page gets the action (a carousel's item two places
  // from the one in focus: two steps).
  uint8_t steps = 1;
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

// The pointer moved to (x, y); a later move before the update replaces it.
void ZQueuePointerMove(CKD_ZInputMng* input, float x, float y);
// The point the pointer moved to during the last update; false when it
// rested.
bool ZGetPointerMove(const CKD_ZInputMng* input, ORV::GVector2* at);
// The wheel turned notches (away from the player positive); they add up
// until the update.
void ZQueuePointerWheel(CKD_ZInputMng* input, int notches);
// The notches of the last update (0: none).
int ZGetPointerWheel(const CKD_ZInputMng* input);

// For the input manager: its update (of dt seconds) makes a queued press
// the current click and ages the current one, and makes the queued motion
// and wheel current (the last ones dropped); its destruction forgets them.
void ZUpdatePointerPress(const CKD_ZInputMng* input, float dt);
void ZForgetPointer(const CKD_ZInputMng* input);
