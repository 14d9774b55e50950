// The desktop the program runs on: whether there is a display to show a
// window on, and the one message box every part of the program uses.
//
// A display is there when the X11 or Wayland session names one. Without
// one (a server, a test run, CI) nothing opens a window: the message goes
// to standard error and the caller carries on with the safe default.
#pragma once

#include "pl/export.h"

namespace pl {

// True when a window can be shown ($DISPLAY or $WAYLAND_DISPLAY set).
PL_API bool HasDisplay();

// A modal error box with one OK button. The text always goes to standard
// error as "caption: text"; the box is shown only where a display exists.
// True when the box was shown.
PL_API bool ShowMessageBox(const char* caption, const char* text);

}  // namespace pl
