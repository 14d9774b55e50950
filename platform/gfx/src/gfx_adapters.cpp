// The adapter list over EGL devices and the display modes over SDL.
#include "pl/gfx/adapters.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>

#include "gl_api.h"
#include "pl/display.h"

#ifndef GL_MAX_TEXTURE_MAX_ANISOTROPY
#define GL_MAX_TEXTURE_MAX_ANISOTROPY 0x84FF
#endif

namespace pl::gfx {

namespace {

// Puts back whatever context the calling thread had when the probe began.
class AdaptersCurrentKeeper {
 public:
  // The current display, surfaces and context are looked up for the API bound at this moment, so
  // that API is saved along with them.
  AdaptersCurrentKeeper()
      : display_(eglGetCurrentDisplay()),
        draw_(eglGetCurrentSurface(EGL_DRAW)),
        read_(eglGetCurrentSurface(EGL_READ)),
        context_(eglGetCurrentContext()),
        api_(eglQueryAPI()) {}
  ~AdaptersCurrentKeeper() {
    // The API goes back first, since the probe may have bound desktop OpenGL. With no display
    // saved there was no context to restore, and the probe has already released its own.
    eglBindAPI(api_);
    if (display_ != EGL_NO_DISPLAY) eglMakeCurrent(display_, draw_, read_, context_);
  }

 private:
  EGLDisplay display_;
  EGLSurface draw_, read_;
  EGLContext context_;
  EGLenum api_;
};

// Matches whole words in a space-separated list. Looking for "ab" in "abc xab ab", the first hit
// is followed by 'c' and the second preceded by 'x', so the third one counts. A null list holds
// nothing.
bool AdaptersHasWord(const char* list, const char* word) {
  if (!list) return false;
  size_t n = std::strlen(word);
  for (const char* p = std::strstr(list, word); p; p = std::strstr(p + 1, word))
    if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
  return false;
}

// glGetString may return null, which becomes an empty string here.
std::string AdaptersGLString(GLenum name) {
  const GLubyte* s = glGetString(name);
  return s ? reinterpret_cast<const char*>(s) : std::string();
}

// "4.60 ..." -> 4, 60; "3.3" -> 3, 30 (the language counts in hundredths).
void AdaptersParseGlsl(const std::string& text, int32_t* major, int32_t* minor) {
  int a = 0, b = 0, digitsEnd = 0, digitsStart = 0;
  // The two %n store offsets around the minor number and do not add to the count of 2. For "4.60"
  // they are 2 and 4, so 60 stays; for "3.3" they are 2 and 3, a single digit, so 3 becomes 30.
  // Text that does not start with such a number leaves both outputs as they were.
  if (std::sscanf(text.c_str(), "%d.%n%d%n", &a, &digitsStart, &b, &digitsEnd) == 2) {
    if (digitsEnd - digitsStart == 1) b *= 10;
    *major = a;
    *minor = b;
  }
}

// Needs a current context. The strings read here replace the EGL vendor that the probe stored
// earlier.
void AdaptersReadLimits(GLAdapter* a) {
  a->vendor = AdaptersGLString(GL_VENDOR);
  a->renderer = AdaptersGLString(GL_RENDERER);
  GLLimits& l = a->limits;
  glGetIntegerv(GL_MAJOR_VERSION, &l.majorVersion);
  glGetIntegerv(GL_MINOR_VERSION, &l.minorVersion);
  AdaptersParseGlsl(AdaptersGLString(GL_SHADING_LANGUAGE_VERSION), &l.glslMajor, &l.glslMinor);
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &l.maxTextureSize);
  glGetIntegerv(GL_MAX_CUBE_MAP_TEXTURE_SIZE, &l.maxCubeMapSize);
  glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &l.max3DTextureSize);
  glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &l.maxTextureUnits);
  glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &l.maxVertexAttributes);
  glGetIntegerv(GL_MAX_COLOR_ATTACHMENTS, &l.maxColorAttachments);
  glGetIntegerv(GL_MAX_SAMPLES, &l.maxSamples);
  GLint n = 0;
  // A core profile has no single extension string, so the names are fetched one by one by index.
  glGetIntegerv(GL_NUM_EXTENSIONS, &n);
  for (GLint i = 0; i < n; ++i) {
    const GLubyte* e = glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
    if (e && (std::strcmp(reinterpret_cast<const char*>(e), "GL_EXT_texture_filter_anisotropic") == 0 ||
              std::strcmp(reinterpret_cast<const char*>(e), "GL_ARB_texture_filter_anisotropic") == 0)) {
      // This limit may be queried only where one of the two extensions is present; otherwise
      // maxAnisotropy keeps its initial value.
      glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &l.maxAnisotropy);
      break;
    }
  }
  // Empties the error queue of whatever the queries above raised.
  while (glGetError() != GL_NO_ERROR) {
  }
  // Both the API and the shading language must reach 3.3. Version 4.1 passes on its major number
  // alone, while 3.2 with language 1.50 fails both tests.
  a->core33 = (l.majorVersion > 3 || (l.majorVersion == 3 && l.minorVersion >= 3)) &&
              (l.glslMajor > 3 || (l.glslMajor == 3 && l.glslMinor >= 30));
}

// Opens one EGL display and tries a core context on it.
GLAdapter AdaptersProbeDisplay(EGLDisplay display) {
  // Each early return hands back what is known so far, so an adapter that cannot give a context
  // may still carry its EGL vendor.
  GLAdapter a;
  if (display == EGL_NO_DISPLAY) return a;
  EGLint major = 0, minor = 0;
  // The display stays initialised afterwards: drivers do not all survive a
  // terminate and a later initialise in one process.
  if (!eglInitialize(display, &major, &minor)) return a;
  // Set as soon as the display initialises, whether or not a context follows.
  a.identified = true;
  const char* eglVendor = eglQueryString(display, EGL_VENDOR);
  a.vendor = eglVendor ? eglVendor : "";
  const char* ext = eglQueryString(display, EGL_EXTENSIONS);
  if (!AdaptersHasWord(ext, "EGL_KHR_surfaceless_context") || !eglBindAPI(EGL_OPENGL_API)) return a;
  EGLConfig config = nullptr;
  // Without either extension a context needs a real config; with one of them, the null config is
  // passed on as "none".
  if (!AdaptersHasWord(ext, "EGL_KHR_no_config_context") && !AdaptersHasWord(ext, "EGL_MESA_configless_context")) {
    EGLint attrs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLint n = 0;
    if (!eglChooseConfig(display, attrs, &config, 1, &n) || n < 1) return a;
  }
  EGLContext context = EGL_NO_CONTEXT;
  // Tried from newest to oldest, stopping at the first version the driver accepts.
  static const EGLint kVersions[][2] = {{4, 6}, {4, 5}, {4, 3}, {4, 1}, {3, 3}};
  for (const auto& v : kVersions) {
    EGLint attrs[] = {EGL_CONTEXT_MAJOR_VERSION, v[0], EGL_CONTEXT_MINOR_VERSION, v[1],
                      EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    context = eglCreateContext(display, config, EGL_NO_CONTEXT, attrs);
    if (context != EGL_NO_CONTEXT) break;
  }
  if (context == EGL_NO_CONTEXT) return a;
  if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
    AdaptersReadLimits(&a);
    a.contextMade = true;
    // Released before the destroy below, which would otherwise be put off for as long as the
    // context stayed current.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  eglDestroyContext(display, context);
  return a;
}

// Video for the length of one call: the session's driver, or SDL's dummy
// driver when there is no display to talk to, so that a headless machine
// still answers.
class AdaptersVideoScope {
 public:
  // If a display exists but video fails to start, the dummy driver is not tried and started()
  // stays false.
  AdaptersVideoScope() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
      subsystem_ = true;
    } else if (!HasDisplay() && SDL_VideoInit("dummy") == 0) {
      direct_ = true;
    }
  }
  // Undoes the same kind of start that succeeded. SDL counts subsystem starts, so the first branch
  // leaves video running if the program had already started it.
  ~AdaptersVideoScope() {
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (direct_) SDL_VideoQuit();
  }
  bool started() const { return subsystem_ || direct_; }

 private:
  bool subsystem_ = false, direct_ = false;
};

// Layouts with no counterpart in ModeLayout become Other, so a mode is still listed when its pixel
// format is unknown here.
ModeLayout AdaptersLayout(uint32_t format) {
  switch (format) {
    case SDL_PIXELFORMAT_RGB888: return ModeLayout::XRGB8888;  // 32-bit XRGB
    case SDL_PIXELFORMAT_ARGB8888: return ModeLayout::ARGB8888;
    case SDL_PIXELFORMAT_ARGB2101010: return ModeLayout::ARGB2101010;
    case SDL_PIXELFORMAT_RGB565: return ModeLayout::RGB565;
    case SDL_PIXELFORMAT_RGB555: return ModeLayout::XRGB1555;
    case SDL_PIXELFORMAT_ARGB1555: return ModeLayout::ARGB1555;
    default: return ModeLayout::Other;
  }
}

}  // namespace

std::vector<GLAdapter> ListGLAdapters() {
  std::vector<GLAdapter> list;
  // Declared ahead of the probing so that its destructor, on return, restores the caller's context
  // after the last probe has changed it.
  AdaptersCurrentKeeper keep;
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  const char* clientExt = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (getPlatformDisplay && AdaptersHasWord(clientExt, "EGL_EXT_device_enumeration") &&
      AdaptersHasWord(clientExt, "EGL_EXT_platform_device")) {
    auto queryDevices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
    EGLDeviceEXT devices[16];
    EGLint count = 0;
    // At most 16 devices are returned, the size of the array.
    if (queryDevices && queryDevices(16, devices, &count)) {
      for (EGLint i = 0; i < count; ++i)
        list.push_back(AdaptersProbeDisplay(getPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr)));
    }
  }
  // Reached also when the device query fails or finds nothing. A device that would not open still
  // has an entry in the list, so it does not lead here.
  if (list.empty()) {
    // No device list: the default display is the one adapter.
    EGLDisplay display = EGL_NO_DISPLAY;
    if (getPlatformDisplay && AdaptersHasWord(clientExt, "EGL_MESA_platform_surfaceless"))
      display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display != EGL_NO_DISPLAY) list.push_back(AdaptersProbeDisplay(display));
  }
  return list;
}

// Reads display 0. False means that video did not start, there is no display, or the count failed,
// and the list is then empty. True can also come with an empty list, when the desktop mode is
// unusable too.
bool ListDisplayModes(std::vector<DisplayMode>* modes) {
  modes->clear();
  AdaptersVideoScope video;
  if (!video.started() || SDL_GetNumVideoDisplays() < 1) return false;
  int n = SDL_GetNumDisplayModes(0);
  if (n < 0) return false;
  for (int i = 0; i < n; ++i) {
    SDL_DisplayMode m{};
    if (SDL_GetDisplayMode(0, i, &m) != 0 || m.w <= 0 || m.h <= 0) continue;
    DisplayMode d;
    d.width = static_cast<uint32_t>(m.w);
    d.height = static_cast<uint32_t>(m.h);
    // SDL gives 0 for an unspecified refresh rate, and a negative one is folded into the same 0.
    d.refreshRate = m.refresh_rate > 0 ? static_cast<uint32_t>(m.refresh_rate) : 0;
    d.layout = AdaptersLayout(m.format);
    modes->push_back(d);
  }
  // Some drivers list no modes of their own (or empty ones): the desktop's
  // mode is then the one full-screen mode there is.
  SDL_DisplayMode desk{};
  if (modes->empty() && SDL_GetDesktopDisplayMode(0, &desk) == 0 && desk.w > 0 && desk.h > 0) {
    DisplayMode d;
    d.width = static_cast<uint32_t>(desk.w);
    d.height = static_cast<uint32_t>(desk.h);
    d.refreshRate = desk.refresh_rate > 0 ? static_cast<uint32_t>(desk.refresh_rate) : 0;
    d.layout = AdaptersLayout(desk.format);
    modes->push_back(d);
  }
  return true;
}

// On failure mode is left untouched. Unlike the listing above, a non-positive size is not refused
// but reported as 0.
bool GetDesktopMode(DisplayMode* mode) {
  AdaptersVideoScope video;
  SDL_DisplayMode m{};
  if (!video.started() || SDL_GetNumVideoDisplays() < 1 || SDL_GetDesktopDisplayMode(0, &m) != 0) return false;
  mode->width = m.w > 0 ? static_cast<uint32_t>(m.w) : 0;
  mode->height = m.h > 0 ? static_cast<uint32_t>(m.h) : 0;
  mode->refreshRate = m.refresh_rate > 0 ? static_cast<uint32_t>(m.refresh_rate) : 0;
  mode->layout = AdaptersLayout(m.format);
  return true;
}

}  // namespace pl::gfx
