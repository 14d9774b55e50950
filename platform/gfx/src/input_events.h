// The input layer's view of the window events: every event the platform
// pumps passes here first, so key and mouse-button state follows real and
// pushed events alike.
#pragma once

#include <SDL2/SDL.h>

namespace pl::gfx {

void ObserveInputEvent(const SDL_Event& event);

}  // namespace pl::gfx
