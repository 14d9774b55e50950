#include "window_lost.h"

#include <SDL2/SDL_syswm.h>
#include <dlfcn.h>

#include <atomic>

namespace pl::gfx::detail {

namespace {

using XErrorHandlerFn = int (*)(Display*, XErrorEvent*);
using XSetErrorHandlerFn = XErrorHandlerFn (*)(XErrorHandlerFn);
using XSyncFn = int (*)(Display*, Bool);

std::atomic<unsigned long> g_window{0};
std::atomic<bool> g_lost{false};
std::atomic<bool> g_told{false};
XErrorHandlerFn g_previous = nullptr;
Display* g_display = nullptr;
XSyncFn g_sync = nullptr;
bool g_installed = false;

// An error about our window (a bad window or drawable, or any error naming
// it, as GLX's own) means it is gone; others go to the handler before ours.
int OnWindowSystemError(Display* display, XErrorEvent* error) {
  const unsigned long window = g_window.load();
  if (window && error && error->resourceid == window) {
    g_lost.store(true);
    return 0;
  }
  if (error && window && (error->error_code == BadWindow || error->error_code == BadDrawable)) {
    g_lost.store(true);
    return 0;
  }
  return g_previous ? g_previous(display, error) : 0;
}

}  // namespace

void WatchWindow(SDL_Window* window) {
  g_lost.store(false);
  g_told.store(false);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  g_window.store(static_cast<unsigned long>(info.info.x11.window));
  g_display = info.info.x11.display;
  if (g_installed) return;
  // Xlib is the one SDL loaded; asked for by name, it is not loaded again.
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!xlib) return;
  if (auto set = reinterpret_cast<XSetErrorHandlerFn>(dlsym(xlib, "XSetErrorHandler"))) {
    g_previous = set(&OnWindowSystemError);
    g_installed = true;
  }
  g_sync = reinterpret_cast<XSyncFn>(dlsym(xlib, "XSync"));
  dlclose(xlib);  // SDL keeps its own reference
}

void ForgetWindow() { g_window.store(0); }

void SettleWindowErrors() {
  if (g_display && g_sync && g_window.load()) g_sync(g_display, False);
}

bool WindowLost() { return g_lost.load(); }

bool TakeWindowLost() { return g_lost.load() && !g_told.exchange(true); }

}  // namespace pl::gfx::detail
