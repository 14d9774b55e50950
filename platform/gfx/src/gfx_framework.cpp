// The window framework (see framework.h) and the SDL2 window context.
#define GL_GLEXT_PROTOTYPES 1
#include "pl/gfx/framework.h"

#include <GL/glcorearb.h>
#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>

#include "device_core.h"
#include "end_signals.h"
#include "gl_backend.h"
#include "input_events.h"
#include "window_lost.h"

namespace pl::gfx {

namespace {

// An OpenGL context of an SDL window.
class SdlContext final : public detail::GLContext {
 public:
  // Takes over the GL context, which the destructor deletes, but only borrows the window: the
  // framework destroys that itself, after the device is gone.
  SdlContext(SDL_Window* window, SDL_GLContext context) : window_(window), context_(context) {}
  ~SdlContext() override {
    // The framebuffer belongs to the context, so it goes first. Zero means Present never got as
    // far as making one.
    if (readFbo_) glDeleteFramebuffers(1, &readFbo_);
    SDL_GL_DeleteContext(context_);
  }
  void MakeCurrent() override { SDL_GL_MakeCurrent(window_, context_); }
  // Copies the finished texture to the window's own framebuffer, stretched to the drawable size,
  // then swaps. A 640 x 480 texture in a 1280 x 960 window is doubled by the linear filter.
  void Present(uint32_t texture, uint32_t width, uint32_t height, uint32_t interval) override {
    // Nothing to show on a window another client destroyed.
    if (detail::WindowLost()) return;
    // The driver is told only when the value changes. Just 1 waits for the vertical blank; other
    // values, 2 included, turn the wait off.
    if (interval != interval_) {
      SDL_GL_SetSwapInterval(interval == 1 ? 1 : 0);
      interval_ = interval;
    }
    if (!readFbo_) glGenFramebuffers(1, &readFbo_);
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
    // Attached anew on each call, since the caller may pass a different texture every time.
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // A blit is clipped by the scissor rectangle, so one left on by earlier drawing would cut the
    // picture.
    glDisable(GL_SCISSOR_TEST);
    // Rows are kept top first; the window's first row is its bottom one.
    glBlitFramebuffer(0, 0, static_cast<GLint>(width), static_cast<GLint>(height), 0, dh, dw, 0, GL_COLOR_BUFFER_BIT,
                      GL_LINEAR);
    SDL_GL_SwapWindow(window_);
  }
  bool DrawableSize(uint32_t* width, uint32_t* height) override {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    *width = static_cast<uint32_t>(w);
    *height = static_cast<uint32_t>(h);
    return true;
  }

 private:
  SDL_Window* window_;
  SDL_GLContext context_;
  GLuint readFbo_ = 0;
  // A value no ordinary interval has, so the first Present sets the swap interval whatever the
  // driver's default is.
  uint32_t interval_ = 0xFFFFFFFFu;
};

}  // namespace

struct Framework::State {
  DeviceCreatedCallback created = nullptr;
  void* createdContext = nullptr;
  DeviceResetCallback reset = nullptr;
  void* resetContext = nullptr;
  DeviceLostCallback lost = nullptr;
  void* lostContext = nullptr;
  DeviceDestroyedCallback destroyed = nullptr;
  void* destroyedContext = nullptr;
  WindowEventHook hook = nullptr;
  void* hookContext = nullptr;
  FrameworkBackend backend = FrameworkBackend::WindowGL;
  IDevice* device = nullptr;
  // Null with the recording and headless backends; GetClientSize uses this to choose where the
  // size comes from.
  SDL_Window* window = nullptr;
  // Stays true when window creation fails, so a second CreateDevice skips the SDL start. Shutdown
  // clears it.
  bool sdlStarted = false;
  // Once set it holds, and PumpEvents keeps returning false until a later CreateDevice gets past
  // its first checks.
  bool quit = false;
  // The client size when there is no window to ask.
  uint32_t clientWidth = 0, clientHeight = 0;
  std::string error;
  DeviceSettings settings;
};

Framework::Framework() : s_(new State) {}
Framework::~Framework() {
  Shutdown();
  delete s_;
}

Framework& Framework::Instance() {
  // It is never deleted, so its destructor does not run at exit: the program has to call Shutdown
  // itself to release the device and window.
  static Framework* framework = new Framework;  // lives as long as the process
  return *framework;
}

void Framework::SetDeviceCreatedCallback(DeviceCreatedCallback callback, void* context) {
  s_->created = callback;
  s_->createdContext = context;
}
void Framework::SetDeviceResetCallback(DeviceResetCallback callback, void* context) {
  s_->reset = callback;
  s_->resetContext = context;
}
void Framework::SetDeviceLostCallback(DeviceLostCallback callback, void* context) {
  s_->lost = callback;
  s_->lostContext = context;
}
void Framework::SetDeviceDestroyedCallback(DeviceDestroyedCallback callback, void* context) {
  s_->destroyed = callback;
  s_->destroyedContext = context;
}
// The hook sees each SDL event before the framework acts on it, and returning true keeps the event
// from the framework.
void Framework::SetWindowEventHook(WindowEventHook hook, void* context) {
  s_->hook = hook;
  s_->hookContext = context;
}
void Framework::SetBackend(FrameworkBackend backend) { s_->backend = backend; }

// The environment variable wins over SetBackend. An unknown value is ignored and the stored choice
// stands.
FrameworkBackend Framework::GetBackend() const {
  const char* env = std::getenv("PL_GFX_BACKEND");
  if (env) {
    if (!std::strcmp(env, "recording")) return FrameworkBackend::Recording;
    if (!std::strcmp(env, "headless")) return FrameworkBackend::HeadlessGL;
    if (!std::strcmp(env, "window")) return FrameworkBackend::WindowGL;
  }
  return s_->backend;
}

IDevice* Framework::GetDevice() const { return s_->device; }
const std::string& Framework::LastError() const { return s_->error; }
void* Framework::GetWindow() const { return s_->window; }

// GetBackBuffer hands out a reference, released here once the description is copied. If it fails,
// the caller gets a value-initialised description.
static SurfaceDesc BackBufferDesc(IDevice* device) {
  SurfaceDesc d{};
  ISurface* bb = nullptr;
  if (Succeeded(device->GetBackBuffer(0, 0, &bb))) {
    bb->GetDesc(&d);
    bb->Release();
  }
  return d;
}

Result Framework::CreateDevice(const DeviceSettings& settings) {
  // One device at a time: Shutdown must come before another CreateDevice.
  if (s_->device) return kErrInvalidCall;
  s_->error.clear();
  // Checked before anything is created, which also bounds the sizes before they are cast to int
  // for SDL.
  if (settings.width > detail::kMaxBackBufferSize || settings.height > detail::kMaxBackBufferSize) {
    s_->error = "a back buffer of " + std::to_string(settings.width) + " x " + std::to_string(settings.height) +
                " is larger than any device takes";
    return kErrInvalidCall;
  }
  s_->quit = false;
  s_->settings = settings;
  PresentParams pp;
  pp.backBufferWidth = settings.width;
  pp.backBufferHeight = settings.height;
  pp.backBufferFormat = settings.backBufferFormat;
  pp.windowed = settings.windowed;
  pp.enableAutoDepthStencil = true;
  pp.autoDepthStencilFormat = settings.depthStencilFormat;
  pp.presentationInterval = settings.presentInterval;
  Result r = kOk;
  switch (GetBackend()) {
    case FrameworkBackend::Recording: r = CreateRecordingDevice(pp, &s_->device); break;
    case FrameworkBackend::HeadlessGL: r = CreateHeadlessGLDevice(pp, &s_->device, &s_->error); break;
    case FrameworkBackend::WindowGL: {
      if (!s_->sdlStarted) {
        // The window manager's close is the window's close event alone:
        // the quit event SDL would add after it is what a signal or the
        // session's end sends, which ends the program without a question.
        SDL_SetHint("SDL_QUIT_ON_LAST_WINDOW_CLOSE", "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
          s_->error = std::string("no video: ") + SDL_GetError();
          return kErrNotAvailable;
        }
        s_->sdlStarted = true;
      }
      // SDL reads these attributes when it creates the window and context, so they must be set
      // before both.
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
      SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
      Uint32 flags = SDL_WINDOW_OPENGL | (settings.fixedSizeWindow ? 0 : SDL_WINDOW_RESIZABLE);
      if (!settings.windowed) flags |= SDL_WINDOW_FULLSCREEN;
      s_->window = SDL_CreateWindow(settings.title ? settings.title : "ORVD3DWnd", SDL_WINDOWPOS_CENTERED,
                                    SDL_WINDOWPOS_CENTERED, static_cast<int>(settings.width),
                                    static_cast<int>(settings.height), flags);
      if (!s_->window) {
        s_->error = std::string("no window: ") + SDL_GetError();
        return kErrNotAvailable;
      }
      SDL_GLContext gl = SDL_GL_CreateContext(s_->window);
      if (!gl) {
        s_->error = std::string("no OpenGL context: ") + SDL_GetError();
        SDL_DestroyWindow(s_->window);
        s_->window = nullptr;
        return kErrNotAvailable;
      }
      pp.window = s_->window;
      detail::WatchWindow(s_->window);
      // The unique_ptr passes on ownership of the GL context, so the failure branch below has only
      // the window to undo.
      r = detail::CreateGLDevice(pp, std::make_unique<SdlContext>(s_->window, gl), &s_->device, &s_->error);
      if (Failed(r)) {
        detail::ForgetWindow();
        SDL_DestroyWindow(s_->window);
        s_->window = nullptr;
      }
      break;
    }
  }
  if (Failed(r)) {
    // The other methods take a non-null device as a working one.
    s_->device = nullptr;
    return r;
  }
  s_->clientWidth = settings.width;
  s_->clientHeight = settings.height;
  SurfaceDesc desc = BackBufferDesc(s_->device);
  // Both callbacks run on creation, created first. Anything that depends on the back buffer size
  // can thus be built in the reset callback alone.
  if (s_->created) s_->created(s_->device, &desc, s_->createdContext);
  if (s_->reset) s_->reset(s_->device, &desc, s_->resetContext);
  return kOk;
}

Result Framework::ResetDevice(uint32_t width, uint32_t height) {
  if (!s_->device) return kErrInvalidCall;
  // Runs before Reset so the program can let go of what depends on the old buffers. If Reset
  // fails, the reset callback is skipped, so the lost callback may run again with no reset between
  // and must allow for that.
  if (s_->lost) s_->lost(s_->lostContext);
  PresentParams pp;
  pp.backBufferWidth = width;
  pp.backBufferHeight = height;
  pp.windowed = s_->settings.windowed;
  pp.presentationInterval = s_->settings.presentInterval;
  Result r = s_->device->Reset(&pp);
  if (Failed(r)) return r;
  SurfaceDesc desc = BackBufferDesc(s_->device);
  if (s_->reset) s_->reset(s_->device, &desc, s_->resetContext);
  return kOk;
}

// Stands in for a user resizing the window when there is none. After creation at 800 x 600,
// setting 1024 x 768 makes the next CheckForWindowSizeChange reset the device to 1024 x 768. With
// a window these values are not read.
void Framework::SetClientSize(uint32_t width, uint32_t height) {
  s_->clientWidth = width;
  s_->clientHeight = height;
}

bool Framework::GetClientSize(uint32_t* width, uint32_t* height) const {
  if (!s_->device) return false;
  if (s_->window) {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(s_->window, &w, &h);
    *width = static_cast<uint32_t>(w);
    *height = static_cast<uint32_t>(h);
  } else {
    *width = s_->clientWidth;
    *height = s_->clientHeight;
  }
  return true;
}

// True only when the device was really reset; false covers no device, no change and a failed reset
// alike.
bool Framework::CheckForWindowSizeChange() {
  uint32_t w, h;
  if (!GetClientSize(&w, &h) || w == 0 || h == 0) return false;  // minimised windows keep their buffers
  SurfaceDesc desc = BackBufferDesc(s_->device);
  if (desc.width == w && desc.height == h) return false;
  return Succeeded(ResetDevice(w, h));
}

// Tears down in reverse order of creation: callbacks while the device still exists, then the
// device, its window and SDL video. Each step tests and clears its own field, so a second call
// does nothing.
void Framework::Shutdown() {
  if (s_->device) {
    if (s_->lost) s_->lost(s_->lostContext);
    if (s_->destroyed) s_->destroyed(s_->destroyedContext);
    s_->device->Release();
    s_->device = nullptr;
  }
  if (s_->window) {
    SDL_DestroyWindow(s_->window);
    detail::SettleWindowErrors();
    s_->window = nullptr;
  }
  if (s_->sdlStarted) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    s_->sdlStarted = false;
  }
}

bool Framework::PumpEvents() {
  // Taken before the SDL test, so a signal also ends a program that runs without a window.
  if (detail::TakeEndSignal()) s_->quit = true;
  if (!s_->sdlStarted) return !s_->quit;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    // Comes before the hook, so input tracking also sees the events the hook swallows.
    ObserveInputEvent(e);
    // A swallowed SDL_QUIT does not end the program. The window's close event sets nothing here,
    // so the hook has to act on it.
    if (s_->hook && s_->hook(&e, s_->hookContext)) continue;
    if (e.type == SDL_QUIT) s_->quit = true;
  }
  return !s_->quit;
}

Result Framework::Present() {
  if (!s_->device) return kErrInvalidCall;
  return s_->device->Present();
}

}  // namespace pl::gfx
