/*
 * Maps the device's numeric states and enums to OpenGL constants and vertex attribute layouts. The
 * lookups are independent, keep no mutable state and can be called in any order. A value outside a
 * mapping gets a default instead of an error, so callers are not told that a state was unknown.
 * AttribOf differs here: its default has size 0, which a caller can test.
 */
#include "gl_states.h"

#include <cstring>

namespace pl::gfx::detail {

// The value indexes the table directly. Slot 0 only fills the gap below 1 and answers the same as
// 1, so 4 gives GL_LEQUAL. From 9 up the comparison passes everything.
GLenum Cmp(uint32_t v) {
  static const GLenum k[] = {GL_NEVER, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  return v < 9 ? k[v] : GL_ALWAYS;
}
// Indexed like Cmp, with 0 and 1 both keeping the stored value. Entries 4 and 5 stop at the ends
// of the stencil range, while 7 and 8 wrap around.
GLenum StencilOpGL(uint32_t v) {
  static const GLenum k[] = {GL_KEEP, GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
  return v < 9 ? k[v] : GL_KEEP;
}
GLenum BlendGL(uint32_t v) {
  switch (static_cast<Blend>(v)) {
    case Blend::Zero: return GL_ZERO;
    case Blend::One: return GL_ONE;
    case Blend::SrcColor: return GL_SRC_COLOR;
    case Blend::InvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case Blend::SrcAlpha: return GL_SRC_ALPHA;
    case Blend::InvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case Blend::DestAlpha: return GL_DST_ALPHA;
    case Blend::InvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case Blend::DestColor: return GL_DST_COLOR;
    case Blend::InvDestColor: return GL_ONE_MINUS_DST_COLOR;
    case Blend::SrcAlphaSat: return GL_SRC_ALPHA_SATURATE;
    case Blend::BothSrcAlpha: return GL_SRC_ALPHA;
    case Blend::BothInvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    // OpenGL takes this colour from glBlendColor, so that state has to be set as well.
    case Blend::BlendFactor: return GL_CONSTANT_COLOR;
    case Blend::InvBlendFactor: return GL_ONE_MINUS_CONSTANT_COLOR;
  }
  // The switch has no default, so a number that matches none of the cases ends up here.
  return GL_ONE;
}
GLenum BlendOpGL(uint32_t v) {
  switch (v) {
    case 2: return GL_FUNC_SUBTRACT;
    case 3: return GL_FUNC_REVERSE_SUBTRACT;
    case 4: return GL_MIN;
    case 5: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}
GLenum AddressGL(uint32_t v, bool mirrorClamp) {
  switch (v) {
    case 2: return GL_MIRRORED_REPEAT;
    case 3: return GL_CLAMP_TO_EDGE;
    case 4: return GL_CLAMP_TO_BORDER;
    // Without mirror-clamp support the edge clamp stands in. The two agree for coordinates from 0
    // up and differ only below 0.
    case 5: return mirrorClamp ? GL_MIRROR_CLAMP_TO_EDGE : GL_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
  }
}
GLenum PrimitiveGL(PrimitiveType t) {
  switch (t) {
    case PrimitiveType::PointList: return GL_POINTS;
    case PrimitiveType::LineList: return GL_LINES;
    case PrimitiveType::LineStrip: return GL_LINE_STRIP;
    case PrimitiveType::TriangleList: return GL_TRIANGLES;
    case PrimitiveType::TriangleStrip: return GL_TRIANGLE_STRIP;
    case PrimitiveType::TriangleFan: return GL_TRIANGLE_FAN;
  }
  return GL_TRIANGLES;
}

AttribFormat AttribOf(DeclType t) {
  switch (t) {
    case DeclType::Float1: return {1, GL_FLOAT, GL_FALSE};
    case DeclType::Float2: return {2, GL_FLOAT, GL_FALSE};
    case DeclType::Float3: return {3, GL_FLOAT, GL_FALSE};
    case DeclType::Float4: return {4, GL_FLOAT, GL_FALSE};
    // GL_BGRA in place of a count makes OpenGL swap red and blue, and it is accepted only with
    // normalized data.
    case DeclType::Color: return {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE};
    case DeclType::UByte4: return {4, GL_UNSIGNED_BYTE, GL_FALSE};
    case DeclType::Byte4: return {4, GL_BYTE, GL_FALSE};
    case DeclType::Short2: return {2, GL_SHORT, GL_FALSE};
    case DeclType::Short4: return {4, GL_SHORT, GL_FALSE};
    case DeclType::UByte4N: return {4, GL_UNSIGNED_BYTE, GL_TRUE};
    case DeclType::Short2N: return {2, GL_SHORT, GL_TRUE};
    case DeclType::Short4N: return {4, GL_SHORT, GL_TRUE};
    case DeclType::UShort2N: return {2, GL_UNSIGNED_SHORT, GL_TRUE};
    case DeclType::UShort4N: return {4, GL_UNSIGNED_SHORT, GL_TRUE};
    case DeclType::UDec3: return {3, GL_UNSIGNED_INT_2_10_10_10_REV, GL_FALSE};
    case DeclType::Dec3N: return {3, GL_INT_2_10_10_10_REV, GL_TRUE};
    case DeclType::Float16_2: return {2, GL_HALF_FLOAT, GL_FALSE};
    case DeclType::Float16_4: return {4, GL_HALF_FLOAT, GL_FALSE};
    // Size 0 is no valid component count for glVertexAttribPointer, so it marks a type without a
    // mapping.
    default: return {0, GL_FLOAT, GL_FALSE};
  }
}

// Copies the bits instead of converting the number: 0x3F800000 becomes 1.0f. The memcpy avoids the
// aliasing trouble of a pointer cast.
float AsFloat(uint32_t v) {
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}

}  // namespace pl::gfx::detail
