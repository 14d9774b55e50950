// The display check and the message box.
#include "pl/display.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>

namespace pl {

// Reports a message on stderr first, then in an SDL box if the environment names an X or Wayland
// display; without one, SDL is not called and the answer is false.
bool HasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

bool ShowMessageBox(const char* caption, const char* text) {
  if (!caption) caption = "";
  if (!text) text = "";
  std::fprintf(stderr, "%s: %s\n", caption, text);
  return HasDisplay() && SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, nullptr) == 0;
}

}  // namespace pl
