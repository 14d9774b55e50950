// The window system's names of the key table's keys, as the options screen
// shows a key that the menu dictionaries do not name.
#include <SDL2/SDL.h>

#include <cstring>

#include "pl/gfx/input.h"

namespace pl::gfx {

bool InputKeySystemName(int code, char* out, size_t capacity) {
  if (!out || capacity == 0) return false;
  out[0] = 0;
  const int scancode = InputKeySystemCode(code);
  if (scancode <= 0) return false;
  const SDL_Keycode key = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
  const char* name = key != SDLK_UNKNOWN ? SDL_GetKeyName(key) : nullptr;
  if (!name || !name[0]) name = SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode));
  const size_t length = name ? std::strlen(name) : 0;
  if (length == 0 || length >= capacity) return false;
  std::memcpy(out, name, length + 1);
  return true;
}

}  // namespace pl::gfx
