// The format table of the OpenGL backend: how each device format is stored
// in OpenGL, or converted on upload when OpenGL has no match. Internal.
#pragma once

#include <cstdint>

#include "gl_api.h"
#include "pl/gfx/device.h"

namespace pl::gfx::detail {

// A device format as OpenGL stores it.
struct GLFormat {
  GLenum internal = 0, format = 0, type = 0;
  GLint swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
  bool compressed = false;
  bool convert = false;  // uploaded as RGBA8 after conversion
  bool depth = false, stencil = false;
  uint32_t readBytes = 0;  // bytes per pixel GL hands back (0: no read-back)
};

// The storage of a format; internal 0 when OpenGL cannot hold it. s3tc:
// the context stores compressed textures as they are.
GLFormat Native(Format f, bool s3tc);

}  // namespace pl::gfx::detail
