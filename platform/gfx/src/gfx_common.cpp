// Tables and small helpers shared by every backend.
#include <cstring>

#include "pl/gfx/device.h"
#include "pl/gfx/types.h"

namespace pl::gfx {

namespace {
// Render states are plain 32-bit words, so float values travel as their bit pattern: 1.0f becomes
// 0x3F800000. Copying the bytes avoids the aliasing trouble of a pointer cast.
uint32_t FloatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}
}  // namespace

// Gives the value a state has before anything sets it. Enum values are returned as their number,
// float states as bits through FloatBits, and states without a case end at the 0 below.
uint32_t DefaultRenderState(RenderState state) {
  switch (state) {
    case RenderState::ZEnable: return 1;
    case RenderState::FillMode: return static_cast<uint32_t>(FillMode::Solid);
    case RenderState::ShadeMode: return static_cast<uint32_t>(ShadeMode::Gouraud);
    case RenderState::ZWriteEnable: return 1;
    case RenderState::LastPixel: return 1;
    case RenderState::SrcBlend: return static_cast<uint32_t>(Blend::One);
    case RenderState::DestBlend: return static_cast<uint32_t>(Blend::Zero);
    case RenderState::CullMode: return static_cast<uint32_t>(Cull::CCW);
    case RenderState::ZFunc: return static_cast<uint32_t>(CmpFunc::LessEqual);
    case RenderState::AlphaFunc: return static_cast<uint32_t>(CmpFunc::Always);
    case RenderState::FogEnd: return FloatBits(1.0f);
    case RenderState::FogDensity: return FloatBits(1.0f);
    case RenderState::StencilFail:
    case RenderState::StencilZFail:
    case RenderState::StencilPass:
    case RenderState::CcwStencilFail:
    case RenderState::CcwStencilZFail:
    case RenderState::CcwStencilPass: return static_cast<uint32_t>(StencilOp::Keep);
    case RenderState::StencilFunc:
    case RenderState::CcwStencilFunc: return static_cast<uint32_t>(CmpFunc::Always);
    // All bits set: the masks then let every bit through, and the two colours are white with full
    // alpha.
    case RenderState::StencilMask:
    case RenderState::StencilWriteMask:
    case RenderState::TextureFactor:
    case RenderState::MultisampleMask:
    case RenderState::BlendFactor: return 0xFFFFFFFFu;
    case RenderState::Clipping:
    case RenderState::Lighting:
    case RenderState::ColorVertex:
    case RenderState::LocalViewer:
    case RenderState::MultisampleAntialias: return 1;
    case RenderState::DiffuseMaterialSource: return static_cast<uint32_t>(MaterialSource::Color1);
    case RenderState::SpecularMaterialSource: return static_cast<uint32_t>(MaterialSource::Color2);
    case RenderState::PointSize:
    case RenderState::PointSizeMin: return FloatBits(1.0f);
    // A float state like the two above: 64.0f is stored as 0x42800000, not as the integer 64.
    case RenderState::PointSizeMax: return FloatBits(64.0f);
    case RenderState::ColorWriteEnable:
    case RenderState::ColorWriteEnable1:
    case RenderState::ColorWriteEnable2:
    case RenderState::ColorWriteEnable3: return 0xF;
    case RenderState::BlendOp:
    case RenderState::BlendOpAlpha: return static_cast<uint32_t>(BlendOp::Add);
    case RenderState::SrcBlendAlpha: return static_cast<uint32_t>(Blend::One);
    case RenderState::DestBlendAlpha: return static_cast<uint32_t>(Blend::Zero);
    // Leaves the switch rather than returning, because one more state is compared by its number
    // below.
    default: break;
  }
  // Point-scale factor A defaults to 1; every other state to 0.
  if (static_cast<uint32_t>(state) == 158) return FloatBits(1.0f);
  return 0;
}

uint32_t DefaultSamplerState(SamplerState state) {
  switch (state) {
    case SamplerState::AddressU:
    case SamplerState::AddressV:
    case SamplerState::AddressW: return static_cast<uint32_t>(TextureAddress::Wrap);
    case SamplerState::MagFilter:
    case SamplerState::MinFilter: return static_cast<uint32_t>(TextureFilter::Point);
    case SamplerState::MaxAnisotropy: return 1;
    // Filters, addresses and anisotropy have non-zero defaults above; the remaining states start
    // at 0.
    default: return 0;
  }
}

// Size in bytes of one vertex element.
uint32_t DeclTypeSize(DeclType type) {
  switch (type) {
    case DeclType::Float1: return 4;
    case DeclType::Float2: return 8;
    case DeclType::Float3: return 12;
    case DeclType::Float4: return 16;
    // These all pack into one 32-bit word: four bytes, two 16-bit values, or three 10-bit fields
    // with two bits to spare.
    case DeclType::Color:
    case DeclType::UByte4:
    case DeclType::Byte4:
    case DeclType::UByte4N:
    case DeclType::Short2:
    case DeclType::Short2N:
    case DeclType::UShort2N:
    case DeclType::UDec3:
    case DeclType::Dec3N:
    case DeclType::Float16_2: return 4;
    case DeclType::Short4:
    case DeclType::Short4N:
    case DeclType::UShort4N:
    case DeclType::Float16_4: return 8;
    // A type without a case takes up no bytes.
    default: return 0;
  }
}

Matrix IdentityMatrix() {
  // The braces zero the matrix, so just the diagonal has to be written.
  Matrix m{};
  for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
  return m;
}

// Row i of a times column j of b. With row vectors, v times the result applies a first and then b,
// so the order of the arguments matters. The sum goes into a separate matrix, so a and b may be
// the same object.
Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0.0f;
      for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
      r.m[i][j] = s;
    }
  return r;
}

// Turns a count of primitives into the vertices they consume: 5 triangles need 15 as a list but 7
// as a strip or fan, where each one after the first adds a single vertex.
uint32_t VertexCountOf(PrimitiveType type, uint32_t n) {
  // Without this test an empty line strip would ask for 1 vertex and an empty triangle strip for
  // 2.
  if (n == 0) return 0;
  switch (type) {
    case PrimitiveType::PointList: return n;
    case PrimitiveType::LineList: return n * 2;
    case PrimitiveType::LineStrip: return n + 1;
    case PrimitiveType::TriangleList: return n * 3;
    case PrimitiveType::TriangleStrip:
    case PrimitiveType::TriangleFan: return n + 2;
  }
  // Reached for a value outside the enumerators above.
  return 0;
}

// The columns are bits per pixel, block compression, depth format and alpha. SurfaceLayout derives
// its sizes from the first two, so a wrong entry there gives wrong pitches.
FormatInfo GetFormatInfo(Format f) {
  switch (f) {
    case Format::R8G8B8: return {24, false, false, false};
    case Format::A8R8G8B8: return {32, false, false, true};
    case Format::X8R8G8B8: return {32, false, false, false};
    case Format::R5G6B5: return {16, false, false, false};
    case Format::X1R5G5B5: return {16, false, false, false};
    case Format::A1R5G5B5: return {16, false, false, true};
    case Format::A4R4G4B4: return {16, false, false, true};
    case Format::R3G3B2: return {8, false, false, false};
    case Format::A8: return {8, false, false, true};
    case Format::A8R3G3B2: return {16, false, false, true};
    case Format::X4R4G4B4: return {16, false, false, false};
    case Format::A2B10G10R10: return {32, false, false, true};
    case Format::A8B8G8R8: return {32, false, false, true};
    case Format::X8B8G8R8: return {32, false, false, false};
    case Format::G16R16: return {32, false, false, false};
    case Format::A2R10G10B10: return {32, false, false, true};
    case Format::A16B16G16R16: return {64, false, false, true};
    case Format::A8P8: return {16, false, false, true};
    case Format::P8: return {8, false, false, false};
    case Format::L8: return {8, false, false, false};
    case Format::A8L8: return {16, false, false, true};
    case Format::A4L4: return {8, false, false, true};
    case Format::V8U8: return {16, false, false, false};
    case Format::L6V5U5: return {16, false, false, false};
    case Format::X8L8V8U8: return {32, false, false, false};
    case Format::Q8W8V8U8: return {32, false, false, false};
    case Format::V16U16: return {32, false, false, false};
    case Format::A2W10V10U10: return {32, false, false, false};
    case Format::D16Lockable: return {16, false, true, false};
    case Format::D32: return {32, false, true, false};
    case Format::D15S1: return {16, false, true, false};
    case Format::D24S8: return {32, false, true, false};
    case Format::D24X8: return {32, false, true, false};
    case Format::D24X4S4: return {32, false, true, false};
    case Format::D16: return {16, false, true, false};
    case Format::L16: return {16, false, false, false};
    case Format::D32FLockable: return {32, false, true, false};
    case Format::D24FS8: return {32, false, true, false};
    case Format::Index16: return {16, false, false, false};
    case Format::Index32: return {32, false, false, false};
    case Format::Q16W16V16U16: return {64, false, false, false};
    case Format::R16F: return {16, false, false, false};
    case Format::G16R16F: return {32, false, false, false};
    case Format::A16B16G16R16F: return {64, false, false, true};
    case Format::R32F: return {32, false, false, false};
    case Format::G32R32F: return {64, false, false, false};
    case Format::A32B32G32R32F: return {128, false, false, true};
    case Format::CxV8U8: return {16, false, false, false};
    // An average: a 4 by 4 block of 8 bytes is 64 bits over 16 pixels, hence 4. The formats below
    // use 16 bytes a block, hence 8.
    case Format::DXT1: return {4, true, false, true};
    case Format::DXT2:
    case Format::DXT3:
    case Format::DXT4:
    case Format::DXT5: return {8, true, false, true};
    // Two neighbouring pixels share 4 bytes, which comes to 16 bits each.
    case Format::YUY2:
    case Format::UYVY:
    case Format::R8G8_B8G8:
    case Format::G8R8_G8B8: return {16, false, false, false};
    // Zero bits marks a format with no entry; SurfaceLayout then gives a pitch of 0 but still the
    // full number of rows.
    default: return {0, false, false, false};
  }
}

// Gives the bytes in a row and the number of rows, tightly packed with no alignment padding. For
// compressed formats a row is a row of blocks.
void SurfaceLayout(Format format, uint32_t width, uint32_t height, uint32_t* pitch, uint32_t* rows) {
  FormatInfo info = GetFormatInfo(format);
  uint32_t p, r;
  if (info.compressed) {
    // Sides round up to whole blocks of 4 pixels. DXT1 at 10 by 5 is 3 by 2 blocks, so the pitch
    // is 24 bytes with 2 rows.
    uint32_t bw = width == 0 ? 0 : (width + 3) / 4;
    uint32_t bh = height == 0 ? 0 : (height + 3) / 4;
    p = bw * (format == Format::DXT1 ? 8 : 16);
    r = bh;
  } else {
    // The product is taken in 64 bits because 128 bits per pixel at a width of 33554432 would
    // already wrap to 0 in 32. Adding 7 rounds up to whole bytes.
    p = static_cast<uint32_t>((static_cast<uint64_t>(info.bitsPerPixel) * width + 7) / 8);
    r = height;
  }
  // Either output may be null when the caller wants just the other.
  if (pitch) *pitch = p;
  if (rows) *rows = r;
}

// Counts the levels down to a single pixel by halving the largest side, rounding down. 640 by 480
// goes 640, 320, 160, 80, 40, 20, 10, 5, 2, 1, which is 10 levels. Sizes of 0 and 1 both give 1.
uint32_t FullMipCount(uint32_t width, uint32_t height, uint32_t depth) {
  uint32_t m = width > height ? width : height;
  if (depth > m) m = depth;
  uint32_t n = 1;
  while (m > 1) {
    m >>= 1;
    ++n;
  }
  return n;
}

}  // namespace pl::gfx
