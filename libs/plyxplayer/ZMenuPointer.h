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
// through, the button is pressed.
#pragma once

#include "orv/GVector.h"

class CKD_ZInputMng;

void ZQueuePointerPress(CKD_ZInputMng* input, float x, float y);
// The current click of that manager; false when there is none.
bool ZGetPointerPress(const CKD_ZInputMng* input, ORV::GVector2* at);
// A button took the click.
void ZTakePointerPress(const CKD_ZInputMng* input);

// For the input manager: its update (of dt seconds) makes a queued press
// the current click and ages the current one; its destruction forgets both.
void ZUpdatePointerPress(const CKD_ZInputMng* input, float dt);
void ZForgetPointer(const CKD_ZInputMng* input);
