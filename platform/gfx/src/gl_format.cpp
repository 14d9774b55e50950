/*
 * Maps a device format to the OpenGL storage, transfer layout and swizzle that represent it.
 * Native chooses the row and Fmt fills it in; channels a format lacks are supplied by the swizzle,
 * so the pixels need no change. A format that gets no direct match leaves the switch for a final
 * test, which either asks for conversion to RGBA8 or gives an empty description with internal 0.
 * Nothing here calls OpenGL or keeps state.
 */
#include "gl_format.h"

#include "gfx_pixels.h"

namespace pl::gfx::detail {

namespace {

// The alpha swizzle comes before red, green and blue, so a format with an unused X field can
// override alpha alone. Fields not passed here keep their defaults; callers set depth, stencil or
// convert afterwards.
GLFormat Fmt(GLenum i, GLenum f, GLenum t, GLint a = GL_ALPHA, GLint r = GL_RED, GLint g = GL_GREEN, GLint b = GL_BLUE) {
  GLFormat x;
  x.internal = i;
  x.format = f;
  x.type = t;
  x.swizzle[0] = r;
  x.swizzle[1] = g;
  x.swizzle[2] = b;
  x.swizzle[3] = a;
  return x;
}

}  // namespace

GLFormat Native(Format f, bool s3tc) {
  GLFormat x;
  switch (f) {
    case Format::A8R8G8B8: return Fmt(GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE);
    // GL_ONE makes alpha read as 1 whatever the unused byte holds.
    case Format::X8R8G8B8: return Fmt(GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, GL_ONE);
    case Format::R8G8B8: return Fmt(GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE);
    case Format::R5G6B5: return Fmt(GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
    // With a _REV type the first component takes the lowest bits: blue is bits 0 to 4, green 5 to
    // 9, red 10 to 14 and alpha bit 15.
    case Format::A1R5G5B5: return Fmt(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV);
    case Format::X1R5G5B5: return Fmt(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, GL_ONE);
    case Format::A4R4G4B4: return Fmt(GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV);
    case Format::X4R4G4B4: return Fmt(GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, GL_ONE);
    case Format::R3G3B2: return Fmt(GL_R3_G3_B2, GL_RGB, GL_UNSIGNED_BYTE_3_3_2);
    // The single stored channel feeds alpha and colour reads as 0; L8 does the reverse, spreading
    // it over red, green and blue with alpha 1.
    case Format::A8: return Fmt(GL_R8, GL_RED, GL_UNSIGNED_BYTE, GL_RED, GL_ZERO, GL_ZERO, GL_ZERO);
    case Format::L8: return Fmt(GL_R8, GL_RED, GL_UNSIGNED_BYTE, GL_ONE, GL_RED, GL_RED, GL_RED);
    case Format::A8L8: return Fmt(GL_RG8, GL_RG, GL_UNSIGNED_BYTE, GL_GREEN, GL_RED, GL_RED, GL_RED);
    case Format::L16: return Fmt(GL_R16, GL_RED, GL_UNSIGNED_SHORT, GL_ONE, GL_RED, GL_RED, GL_RED);
    case Format::A2B10G10R10: return Fmt(GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV);
    case Format::A2R10G10B10: return Fmt(GL_RGB10_A2, GL_BGRA, GL_UNSIGNED_INT_2_10_10_10_REV);
    case Format::A8B8G8R8: return Fmt(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    case Format::X8B8G8R8: return Fmt(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_ONE);
    // The channels missing from the storage, blue and alpha, read as 1.
    case Format::G16R16: return Fmt(GL_RG16, GL_RG, GL_UNSIGNED_SHORT, GL_ONE, GL_RED, GL_GREEN, GL_ONE);
    case Format::A16B16G16R16: return Fmt(GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT);
    case Format::R16F: return Fmt(GL_R16F, GL_RED, GL_HALF_FLOAT, GL_ONE, GL_RED, GL_ONE, GL_ONE);
    case Format::G16R16F: return Fmt(GL_RG16F, GL_RG, GL_HALF_FLOAT, GL_ONE, GL_RED, GL_GREEN, GL_ONE);
    case Format::A16B16G16R16F: return Fmt(GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT);
    case Format::R32F: return Fmt(GL_R32F, GL_RED, GL_FLOAT, GL_ONE, GL_RED, GL_ONE, GL_ONE);
    case Format::G32R32F: return Fmt(GL_RG32F, GL_RG, GL_FLOAT, GL_ONE, GL_RED, GL_GREEN, GL_ONE);
    case Format::A32B32G32R32F: return Fmt(GL_RGBA32F, GL_RGBA, GL_FLOAT);
    case Format::V8U8: return Fmt(GL_RG8_SNORM, GL_RG, GL_BYTE, GL_ONE, GL_RED, GL_GREEN, GL_ONE);
    case Format::Q8W8V8U8: return Fmt(GL_RGBA8_SNORM, GL_RGBA, GL_BYTE);
    case Format::V16U16: return Fmt(GL_RG16_SNORM, GL_RG, GL_SHORT, GL_ONE, GL_RED, GL_GREEN, GL_ONE);
    case Format::DXT1:
    case Format::DXT2:
    case Format::DXT3:
    case Format::DXT4:
    case Format::DXT5:
      if (s3tc) {
        // Compressed storage leaves format and type at 0. DXT2 and DXT4 share the block layouts of
        // DXT3 and DXT5, differing only in premultiplied alpha.
        x.compressed = true;
        x.internal = f == Format::DXT1 ? GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
                     : (f == Format::DXT2 || f == Format::DXT3) ? GL_COMPRESSED_RGBA_S3TC_DXT3_EXT
                                                                : GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
        return x;
      }
      // Without s3tc these formats go on to the conversion test below.
      break;
    case Format::D16:
    case Format::D16Lockable:
      x = Fmt(GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT);
      x.depth = true;
      return x;
    case Format::D24X8:
    case Format::D32:
      x = Fmt(f == Format::D32 ? GL_DEPTH_COMPONENT32 : GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT);
      x.depth = true;
      return x;
    case Format::D32FLockable:
      x = Fmt(GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT);
      x.depth = true;
      return x;
    case Format::D24S8:
    case Format::D24X4S4:
    case Format::D15S1:
      // D24X4S4 and D15S1 get more stencil bits than they name, since they share this packed 24
      // and 8 bit storage.
      x = Fmt(GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8);
      x.depth = x.stencil = true;
      return x;
    case Format::D24FS8:
      x = Fmt(GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV);
      x.depth = x.stencil = true;
      x.readBytes = 0;
      return x;
    default: break;
  }
  if (CanDecode(f) || GetFormatInfo(f).compressed) {
    x = Fmt(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    x.convert = true;
    return x;
  }
  return GLFormat{};
}

}  // namespace pl::gfx::detail
