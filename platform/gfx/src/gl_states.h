// How the device's states read in OpenGL: comparison, stencil, blend and
// texture-address modes, primitive types, vertex element formats. Internal.
#pragma once

#include <cstdint>

#include "gl_api.h"
#include "pl/gfx/device.h"

namespace pl::gfx::detail {

GLenum Cmp(uint32_t v);
GLenum StencilOpGL(uint32_t v);
GLenum BlendGL(uint32_t v);
GLenum BlendOpGL(uint32_t v);
GLenum AddressGL(uint32_t v, bool mirrorClamp);
GLenum PrimitiveGL(PrimitiveType t);

struct AttribFormat {
  GLint size;
  GLenum type;
  GLboolean normalized;
};
AttribFormat AttribOf(DeclType t);

// A state value that holds a float's bits.
float AsFloat(uint32_t v);

}  // namespace pl::gfx::detail
