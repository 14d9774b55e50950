// The software-drawn window over SDL: a window surface the picture is
// converted into, a shaped window where the driver has them, and a hit
// test for dragging by the body.
#include "pl/gfx/surface_window.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_shape.h>

#include <cstring>

namespace pl::gfx {

// Shows a picture from memory in a borderless SDL window and reports that window's input. Create
// opens the window, Present converts the caller's 32-bit pixels into the window surface, and
// NextEvent turns SDL events into the class's own, skipping the ones it has no use for. The state
// below is shared by these methods, and its address is also handed to SDL for the drag test, so it
// has to outlive the SDL window.
struct SurfaceWindow::State {
  SDL_Window* window = nullptr;
  // Records which of the two creation calls in Create succeeded; SetShapeKey refuses to work
  // without it.
  bool shaped = false;
  // May be empty, in which case no part of the window drags it.
  std::function<bool(int, int)> drag;
};

namespace {

// Maps SDL keys to Windows virtual-key codes. Letters become upper case, so SDLK_c gives 'C'
// (0x43), and digits already have the right value. The result 0 means the key has no mapping, and
// NextEvent then skips it.
uint32_t SurfaceWindowKey(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return uint32_t('A' + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return uint32_t(k);
  switch (k) {
    case SDLK_BACKSPACE: return 0x08;
    case SDLK_TAB: return 0x09;
    case SDLK_RETURN: case SDLK_KP_ENTER: return 0x0D;
    case SDLK_ESCAPE: return 0x1B;
    case SDLK_SPACE: return 0x20;
    case SDLK_END: return 0x23;
    case SDLK_HOME: return 0x24;
    case SDLK_LEFT: return 0x25;
    case SDLK_UP: return 0x26;
    case SDLK_RIGHT: return 0x27;
    case SDLK_DOWN: return 0x28;
    case SDLK_DELETE: return 0x2E;
    default: return 0;
  }
}

// SDL calls this with a point relative to the window. The data pointer is the State registered by
// SetDragTest.
SDL_HitTestResult SurfaceWindowHitTest(SDL_Window*, const SDL_Point* p, void* data) {
  auto* state = static_cast<SurfaceWindow::State*>(data);
  return state->drag && state->drag(p->x, p->y) ? SDL_HITTEST_DRAGGABLE : SDL_HITTEST_NORMAL;
}

}  // namespace

// Returns null on failure, with the reason in error if the caller passed one. A null title becomes
// an empty one.
std::unique_ptr<SurfaceWindow> SurfaceWindow::Create(const char* title, int width, int height, std::string* error) {
  if (width <= 0 || height <= 0) {
    if (error) *error = "empty window";
    return nullptr;
  }
  // The picture goes straight to the window's own frame buffer: no GPU
  // renderer (and no graphics driver loaded) for a dialog drawn in memory.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // SDL counts these calls, so every window that is created holds one count and its destructor
  // gives it back.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (error) *error = SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<SurfaceWindow> w(new SurfaceWindow());
  w->state_ = std::make_unique<State>();
  const Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN;
  // The shaped window is tried first. If the driver has none the call returns null, and a plain
  // borderless window of the same size takes its place, with shaped left false.
  w->state_->window = SDL_CreateShapedWindow(title ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                             unsigned(width), unsigned(height), flags);
  w->state_->shaped = w->state_->window != nullptr;
  if (!w->state_->window)
    w->state_->window = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                         height, flags);
  if (!w->state_->window) {
    // The message is copied before SDL is shut down. The count has to be returned by hand here
    // because the destructor does so only when a window exists.
    if (error) *error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  return w;
}

SurfaceWindow::~SurfaceWindow() {
  if (state_ && state_->window) {
    // The window goes while state_ is still alive, as members are destroyed after this body; the
    // hit test therefore cannot be called with a dead State.
    SDL_DestroyWindow(state_->window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
}

uint32_t SurfaceWindow::Id() const { return SDL_GetWindowID(state_->window); }

void SurfaceWindow::SetTitle(const char* title) { SDL_SetWindowTitle(state_->window, title ? title : ""); }

void SurfaceWindow::Resize(int width, int height) {
  if (width > 0 && height > 0) SDL_SetWindowSize(state_->window, width, height);
}

// Copies the picture to the top left of the window without scaling. Rows must be tightly packed,
// width * 4 bytes each, with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7.
bool SurfaceWindow::Present(const uint32_t* pixels, int width, int height) {
  // Fetched on each call, because resizing the window makes an earlier surface invalid.
  SDL_Surface* target = SDL_GetWindowSurface(state_->window);
  if (!target || !pixels || width <= 0 || height <= 0) return false;
  // Only the overlap is copied: a 400x300 picture in a 320x240 window shows its top left 320x240.
  // The source pitch still uses the full width, or the rows would slant.
  int w = width < target->w ? width : target->w, h = height < target->h ? height : target->h;
  if (SDL_LockSurface(target) != 0) return false;
  int rc = SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_RGB888, pixels, width * 4, target->format->format, target->pixels,
                             target->pitch);
  SDL_UnlockSurface(target);
  return rc == 0 && SDL_UpdateWindowSurface(state_->window) == 0;
}

// Cuts out of the window the pixels whose colour equals key. It returns false for a window that
// was not created shaped.
bool SurfaceWindow::SetShapeKey(const uint32_t* pixels, int width, int height, uint32_t key) {
  if (!state_->shaped || !SDL_IsShapedWindow(state_->window) || !pixels || width <= 0 || height <= 0) return false;
  // The surface borrows the caller's pixels without copying them, so freeing it below leaves them
  // alone. The const_cast is there because SDL takes a plain pointer.
  SDL_Surface* shape = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels), width, height, 32, width * 4,
                                                          SDL_PIXELFORMAT_RGB888);
  if (!shape) return false;
  SDL_WindowShapeMode mode;
  mode.mode = ShapeModeColorKey;
  // The key is laid out like the pixels: 0xFF00FF gives red 255, green 0, blue 255.
  mode.parameters.colorKey = SDL_Color{Uint8(key >> 16), Uint8(key >> 8), Uint8(key), 255};
  bool ok = SDL_SetWindowShape(state_->window, shape, &mode) == 0;
  SDL_FreeSurface(shape);
  return ok;
}

bool SurfaceWindow::IsShaped() const { return state_->shaped; }

// Reads the window surface, not the screen, into tightly packed pixels in the layout Present
// takes. All three pointers must be valid, and the vector is resized to fit.
bool SurfaceWindow::ReadBack(std::vector<uint32_t>* pixels, int* width, int* height) const {
  SDL_Surface* s = SDL_GetWindowSurface(state_->window);
  if (!s) return false;
  pixels->assign(size_t(s->w) * size_t(s->h), 0);
  if (SDL_LockSurface(s) != 0) return false;
  int rc = SDL_ConvertPixels(s->w, s->h, s->format->format, s->pixels, s->pitch, SDL_PIXELFORMAT_RGB888,
                             pixels->data(), s->w * 4);
  SDL_UnlockSurface(s);
  *width = s->w;
  *height = s->h;
  return rc == 0;
}

// An empty function removes the hit test from the window. Otherwise SDL keeps the raw State
// pointer and looks up the function through it at each test.
void SurfaceWindow::SetDragTest(std::function<bool(int, int)> test) {
  state_->drag = std::move(test);
  SDL_SetWindowHitTest(state_->window, state_->drag ? SurfaceWindowHitTest : nullptr, state_.get());
}

// Returns the next event of interest, or false when none came within waitMs; zero or less just
// polls. The contents of out count only when the result is true, since a skipped event may have
// filled it partly.
bool SurfaceWindow::NextEvent(SurfaceEvent* out, int waitMs) {
  const Uint32 id = Id();
  const Uint32 deadline = SDL_GetTicks() + Uint32(waitMs > 0 ? waitMs : 0);
  for (;;) {
    SDL_Event e;
    // The unsigned difference read as signed stays right when the tick counter wraps. With waitMs
    // = 100, an event skipped after 30 ms leaves 70 to wait; once time is up, the loop still
    // drains what is already queued.
    int remaining = int(deadline - SDL_GetTicks());
    bool got = remaining > 0 ? SDL_WaitEventTimeout(&e, remaining) == 1 : SDL_PollEvent(&e) == 1;
    if (!got) return false;
    *out = SurfaceEvent();
    switch (e.type) {
      case SDL_QUIT: out->kind = SurfaceEvent::Kind::Close; return true;
      case SDL_WINDOWEVENT:
        // This break leaves the switch, not the loop, so another window's event is dropped and the
        // wait goes on.
        if (e.window.windowID != id) break;
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) out->kind = SurfaceEvent::Kind::Close;
        else if (e.window.event == SDL_WINDOWEVENT_LEAVE) out->kind = SurfaceEvent::Kind::MouseLeave;
        else if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN)
          out->kind = SurfaceEvent::Kind::Exposed;
        else break;
        return true;
      case SDL_MOUSEMOTION:
        // An id of 0 means SDL tied the event to no window, and such events are accepted too.
        if (e.motion.windowID != id && e.motion.windowID != 0) break;
        out->kind = SurfaceEvent::Kind::MouseMove;
        out->x = e.motion.x;
        out->y = e.motion.y;
        return true;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.windowID != id && e.button.windowID != 0) break;
        out->kind = e.type == SDL_MOUSEBUTTONDOWN ? SurfaceEvent::Kind::MouseDown : SurfaceEvent::Kind::MouseUp;
        out->x = e.button.x;
        out->y = e.button.y;
        out->button = e.button.button;
        out->clicks = e.button.clicks;
        return true;
      case SDL_KEYDOWN:
        if (e.key.windowID != id && e.key.windowID != 0) break;
        out->kind = SurfaceEvent::Kind::KeyDown;
        out->key = SurfaceWindowKey(e.key.keysym.sym);
        // Shift is 1, Ctrl is 2 and Alt is 4, so Ctrl+Shift gives 3. Either side of the keyboard
        // counts.
        out->modifiers = ((e.key.keysym.mod & KMOD_SHIFT) ? 1u : 0u) | ((e.key.keysym.mod & KMOD_CTRL) ? 2u : 0u) |
                         ((e.key.keysym.mod & KMOD_ALT) ? 4u : 0u);
        if (!out->key) break;
        return true;
      case SDL_TEXTINPUT:
        if (e.text.windowID != id && e.text.windowID != 0) break;
        out->kind = SurfaceEvent::Kind::Text;
        // The copy stops one byte short, so the last byte of out->text keeps the value from the
        // reset above.
        std::memcpy(out->text, e.text.text, sizeof(out->text) - 1);
        return true;
      default: break;
    }
  }
}

}  // namespace pl::gfx
