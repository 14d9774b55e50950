// The menu input's pointer: a press of the pointer's main button at a point
// of the menu screen (the window's client area scaled to the menus' screen
// size). Any thread may queue one for a menu input manager; its Update makes
// the first press queued since the last update the frame's click, which
// the pages' navigation managers read while they hold the manager's lock,
// as they read its queue. A click is one event: it never repeats, and never
// carries into a page that opens because of it.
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
// The frame's click of that manager; false when there is none.
bool ZGetPointerPress(const CKD_ZInputMng* input, ORV::GVector2* at);

// For the input manager: its update takes the queued press as the frame's
// click; its destruction forgets both.
void ZTakeQueuedPointerPress(const CKD_ZInputMng* input);
void ZForgetPointer(const CKD_ZInputMng* input);
