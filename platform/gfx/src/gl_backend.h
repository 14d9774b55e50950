// The OpenGL backend and the contexts it runs on. Internal.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pl/gfx/device.h"

namespace pl::gfx::detail {

// An OpenGL context made current on the creating thread.
class GLContext {
 public:
  virtual ~GLContext() = default;
  virtual void MakeCurrent() = 0;
  // Shows the back buffer (GL texture `texture`, width x height, rows top
  // first) in the context's window; headless contexts do nothing.
  virtual void Present(uint32_t texture, uint32_t width, uint32_t height, uint32_t interval) = 0;
  // Size of the window's drawable area, when there is a window.
  virtual bool DrawableSize(uint32_t* width, uint32_t* height) = 0;
};

// A headless context through EGL; null with a reason when none can be made.
std::unique_ptr<GLContext> CreateEglHeadlessContext(std::string* reason);

// A device over a current context. kErrNotAvailable when the context is
// older than OpenGL 3.3 core.
Result CreateGLDevice(const PresentParams& params, std::unique_ptr<GLContext> context, IDevice** device,
                      std::string* reason);

}  // namespace pl::gfx::detail
