// The window taken away under the program: another X client destroyed it.
// Xlib's default error handler would end the process with exit code 1 at
// the next drawing; a handler of ours notes the loss instead, drawing stops,
// and the events report it once (EventKind::WindowLost), so that the program
// ends in order.
#pragma once

#include <SDL2/SDL.h>

namespace pl::gfx::detail {

// After the window is made: watches the window system's errors about it
// (X11 only; nothing elsewhere).
void WatchWindow(SDL_Window* window);
// When the window goes in order.
void ForgetWindow();
// After the window is destroyed: the window system's answers to that are
// taken now, while the handler is in place (SDL puts Xlib's default back
// before it closes the display, and a late error about the lost window
// would then end the process).
void SettleWindowErrors();
bool WindowLost();
// True once, the first time it is asked after the loss.
bool TakeWindowLost();

}  // namespace pl::gfx::detail
