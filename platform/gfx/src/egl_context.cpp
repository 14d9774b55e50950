// A headless OpenGL context through EGL: the surfaceless platform where
// the driver offers it, else the default display, current without a
// surface.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "gl_api.h"
#include "gl_backend.h"

namespace pl::gfx::detail {

namespace {

class EglContext final : public GLContext {
 public:
  // Detaches the context before destroying it, since EGL merely marks a context for deletion while
  // it is still current on a thread. A display that was never opened or failed to initialise is
  // skipped.
  ~EglContext() override {
    if (display_ != EGL_NO_DISPLAY) {
      eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
      // The display stays initialised: drivers do not all survive a
      // terminate and a later initialise in one process.
    }
  }
  // Works down from display to context and stops at the first step that fails, with the cause in
  // reason, which must not be null. A failure part way through needs no cleanup here: the
  // destructor handles whatever the two handles hold by then.
  bool Create(std::string* reason) {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    // Asked of EGL_NO_DISPLAY, this query returns the client extensions, or null where EGL has no
    // such list.
    const char* clientExt = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (getPlatformDisplay && clientExt && std::strstr(clientExt, "EGL_MESA_platform_surfaceless"))
      display_ = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display_ == EGL_NO_DISPLAY) display_ = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display_ == EGL_NO_DISPLAY) {
      *reason = "no EGL display";
      return false;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display_, &major, &minor)) {
      *reason = "eglInitialize failed (0x" + Hex(eglGetError()) + ")";
      // Cleared so that the destructor makes no EGL calls on a display that did not initialise.
      display_ = EGL_NO_DISPLAY;
      return false;
    }
    const char* ext = eglQueryString(display_, EGL_EXTENSIONS);
    if (!ext || !std::strstr(ext, "EGL_KHR_surfaceless_context")) {
      *reason = "the EGL display cannot make a context current without a surface";
      return false;
    }
    // The bound API is per-thread state and starts as OpenGL ES, so desktop OpenGL has to be bound
    // before the context is created.
    if (!eglBindAPI(EGL_OPENGL_API)) {
      *reason = "the EGL display offers no desktop OpenGL";
      return false;
    }
    EGLConfig config = nullptr;
    bool noConfig = std::strstr(ext, "EGL_KHR_no_config_context") || std::strstr(ext, "EGL_MESA_configless_context");
    if (!noConfig) {
      EGLint attrs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
      EGLint n = 0;
      // eglChooseConfig can succeed with no match at all, hence the test on n as well.
      if (!eglChooseConfig(display_, attrs, &config, 1, &n) || n < 1) {
        *reason = "no EGL configuration for OpenGL";
        return false;
      }
    }
    // Newest first: a driver that stops at 4.5 refuses 4.6 and gets its context on the second try.
    static const EGLint kVersions[][2] = {{4, 6}, {4, 5}, {4, 3}, {4, 1}, {3, 3}};
    for (const auto& v : kVersions) {
      EGLint attrs[] = {EGL_CONTEXT_MAJOR_VERSION, v[0], EGL_CONTEXT_MINOR_VERSION, v[1],
                        EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
      context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, attrs);
      if (context_ != EGL_NO_CONTEXT) break;
    }
    // The error code reported is that of the last attempt, 3.3.
    if (context_ == EGL_NO_CONTEXT) {
      *reason = "no OpenGL 3.3 core context (0x" + Hex(eglGetError()) + ")";
      return false;
    }
    if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) {
      *reason = "eglMakeCurrent failed";
      return false;
    }
    return true;
  }
  void MakeCurrent() override { eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_); }
  // There is no surface to swap, so presenting just pushes the queued commands to the driver, and
  // the rectangle is ignored.
  void Present(uint32_t, uint32_t, uint32_t, uint32_t) override { glFlush(); }
  bool DrawableSize(uint32_t*, uint32_t*) override { return false; }

 private:
  // Upper-case hex digits without a prefix: 12289 gives "3001".
  static std::string Hex(EGLint v) {
    char b[16];
    std::snprintf(b, sizeof b, "%X", static_cast<unsigned>(v));
    return b;
  }
  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLContext context_ = EGL_NO_CONTEXT;
};

}  // namespace

// The caller owns the result, whose context is already current on this thread. On failure it
// returns null and fills reason, which may be null.
std::unique_ptr<GLContext> CreateEglHeadlessContext(std::string* reason) {
  auto c = std::make_unique<EglContext>();
  std::string why;
  if (!c->Create(&why)) {
    if (reason) *reason = why;
    return nullptr;
  }
  return c;
}

}  // namespace pl::gfx::detail
