/*
 * Translates texture formats, memory pools, multisample types and sampler values between the
 * engine's enumerations and those of Direct3D 9. Formats go through constant tables searched from
 * the top, and the rest through switches or small index tables. The functions keep no state and
 * report no errors: a value without a counterpart yields a fallback, which differs from function
 * to function and is sometimes also a valid answer. Several conversions are therefore not exact
 * inverses of each other.
 */
#include "engine/render/D3DConversions.h"

using pl::gfx::Format;
using pl::gfx::Pool;

namespace ORV {

namespace {

// One row serves both directions as well as the bit count, so a format added here is known to all
// three lookups at once.
struct FormatEntry {
  eTEXTUREFORMAT engine;
  Format device;
  unsigned bits;
};

// The bit count is the storage of a whole pixel, padding and stencil included: X8R8G8B8 counts 32
// although 24 bits carry colour, and D15S1 counts 15 + 1 = 16.
constexpr FormatEntry kFormats[] = {
    {TEXFMT_UNKNOWN, Format::Unknown, 0},
    {TEXFMT_R8G8B8, Format::R8G8B8, 24},
    {TEXFMT_A8R8G8B8, Format::A8R8G8B8, 32},
    {TEXFMT_X8R8G8B8, Format::X8R8G8B8, 32},
    {TEXFMT_R5G6B5, Format::R5G6B5, 16},
    {TEXFMT_X1R5G5B5, Format::X1R5G5B5, 16},
    {TEXFMT_A1R5G5B5, Format::A1R5G5B5, 16},
    {TEXFMT_A4R4G4B4, Format::A4R4G4B4, 16},
    {TEXFMT_R3G3B2, Format::R3G3B2, 8},
    {TEXFMT_A8, Format::A8, 8},
    {TEXFMT_A8R3G3B2, Format::A8R3G3B2, 16},
    {TEXFMT_X4R4G4B4, Format::X4R4G4B4, 16},
    {TEXFMT_A2B10G10R10, Format::A2B10G10R10, 32},
    {TEXFMT_A8B8G8R8, Format::A8B8G8R8, 32},
    {TEXFMT_X8B8G8R8, Format::X8B8G8R8, 32},
    {TEXFMT_G16R16, Format::G16R16, 32},
    {TEXFMT_A2R10G10B10, Format::A2R10G10B10, 32},
    {TEXFMT_A16B16G16R16, Format::A16B16G16R16, 64},
    {TEXFMT_A8P8, Format::A8P8, 16},
    {TEXFMT_P8, Format::P8, 8},
    {TEXFMT_L8, Format::L8, 8},
    {TEXFMT_L16, Format::L16, 16},
    {TEXFMT_A8L8, Format::A8L8, 16},
    {TEXFMT_A4L4, Format::A4L4, 8},
    {TEXFMT_R32F, Format::R32F, 32},
    {TEXFMT_D16_LOCKABLE, Format::D16Lockable, 16},
    {TEXFMT_D32, Format::D32, 32},
    {TEXFMT_D15S1, Format::D15S1, 16},
    {TEXFMT_D24S8, Format::D24S8, 32},
    {TEXFMT_D24X8, Format::D24X8, 32},
    {TEXFMT_D24X4S4, Format::D24X4S4, 32},
    {TEXFMT_D32F_LOCKABLE, Format::D32FLockable, 32},
    {TEXFMT_D24FS8, Format::D24FS8, 32},
    {TEXFMT_D16, Format::D16, 16},
};

const FormatEntry* FindEngine(eTEXTUREFORMAT f) {
  for (const auto& e : kFormats)
    if (e.engine == f) return &e;
  return nullptr;
}

struct NameEntry {
  Format format;
  const char* name;
};

// This list is separate from kFormats and covers device formats the engine has no value for: DXT1
// has a name here, yet GetEngineTEXTUREFORMAT answers TEXFMT_UNKNOWN for it.
constexpr NameEntry kNames[] = {
    {Format::Unknown, "D3DFMT_UNKNOWN"},
    {Format::R8G8B8, "D3DFMT_R8G8B8"},
    {Format::A8R8G8B8, "D3DFMT_A8R8G8B8"},
    {Format::X8R8G8B8, "D3DFMT_X8R8G8B8"},
    {Format::R5G6B5, "D3DFMT_R5G6B5"},
    {Format::X1R5G5B5, "D3DFMT_X1R5G5B5"},
    {Format::A1R5G5B5, "D3DFMT_A1R5G5B5"},
    {Format::A4R4G4B4, "D3DFMT_A4R4G4B4"},
    {Format::R3G3B2, "D3DFMT_R3G3B2"},
    {Format::A8, "D3DFMT_A8"},
    {Format::A8R3G3B2, "D3DFMT_A8R3G3B2"},
    {Format::X4R4G4B4, "D3DFMT_X4R4G4B4"},
    {Format::A2B10G10R10, "D3DFMT_A2B10G10R10"},
    {Format::G16R16, "D3DFMT_G16R16"},
    {Format::A8P8, "D3DFMT_A8P8"},
    {Format::P8, "D3DFMT_P8"},
    {Format::L8, "D3DFMT_L8"},
    {Format::A8L8, "D3DFMT_A8L8"},
    {Format::A4L4, "D3DFMT_A4L4"},
    {Format::V8U8, "D3DFMT_V8U8"},
    {Format::L6V5U5, "D3DFMT_L6V5U5"},
    {Format::X8L8V8U8, "D3DFMT_X8L8V8U8"},
    {Format::Q8W8V8U8, "D3DFMT_Q8W8V8U8"},
    {Format::V16U16, "D3DFMT_V16U16"},
    {Format::A2W10V10U10, "D3DFMT_A2W10V10U10"},
    {Format::D16Lockable, "D3DFMT_D16_LOCKABLE"},
    {Format::D32, "D3DFMT_D32"},
    {Format::D15S1, "D3DFMT_D15S1"},
    {Format::D24S8, "D3DFMT_D24S8"},
    {Format::D24X8, "D3DFMT_D24X8"},
    {Format::D24X4S4, "D3DFMT_D24X4S4"},
    {Format::D16, "D3DFMT_D16"},
    {Format::D32FLockable, "D3DFMT_D32F_LOCKABLE"},
    {Format::D24FS8, "D3DFMT_D24FS8"},
    {Format::VertexData, "D3DFMT_VERTEXDATA"},
    {Format::Index16, "D3DFMT_INDEX16"},
    {Format::Index32, "D3DFMT_INDEX32"},
    {Format::R32F, "D3DFMT_R32F"},
    {Format::DXT1, "D3DFMT_DXT1"},
    {Format::DXT2, "D3DFMT_DXT2"},
    {Format::DXT3, "D3DFMT_DXT3"},
    {Format::DXT4, "D3DFMT_DXT4"},
    {Format::DXT5, "D3DFMT_DXT5"},
    {Format::YUY2, "D3DFMT_YUY2"},
    {Format::UYVY, "D3DFMT_UYVY"},
};

// Device addressing values 1..5 for engine 0..4, filters 0, 1, 2, 3, 6, 7
// for engine 0..5.
constexpr uint32_t kAddressToD3D[5] = {1, 2, 3, 4, 5};
constexpr uint32_t kFilterToD3D[6] = {0, 1, 2, 3, 6, 7};

}  // namespace

Format GetD3DFORMAT(eTEXTUREFORMAT format) {
  const FormatEntry* e = FindEngine(format);
  // An unlisted format gives the same answer as TEXFMT_UNKNOWN itself, so the caller cannot tell
  // the two apart.
  return e ? e->device : Format::Unknown;
}

eTEXTUREFORMAT GetEngineTEXTUREFORMAT(Format format) {
  for (const auto& e : kFormats)
    if (e.device == format) return e.engine;
  return TEXFMT_UNKNOWN;
}

Pool GetD3DPOOL(eTEXTUREMEMPOOL pool) {
  switch (pool) {
    case TEXMEMPOOL_MANAGED: return Pool::Managed;
    case TEXMEMPOOL_DEFAULT: return Pool::Default;
    case TEXMEMPOOL_SYSTEMMEM: return Pool::SystemMem;
    // TEXMEMPOOL_DYNAMIC ends here, whatever the texture is for. GetD3DPoolAndUsage is the one
    // that weighs the texture flags.
    default: return Pool::Default;
  }
}

eTEXTUREMEMPOOL GetEngineTEXTUREMEMPOOL(Pool pool) {
  switch (pool) {
    case Pool::Managed: return TEXMEMPOOL_MANAGED;
    case Pool::Default: return TEXMEMPOOL_DEFAULT;
    case Pool::SystemMem: return TEXMEMPOOL_SYSTEMMEM;
    // The fallback is managed, while the opposite direction falls back to default. The dynamic
    // kind does not survive a round trip: it becomes Pool::Default and returns as
    // TEXMEMPOOL_DEFAULT.
    default: return TEXMEMPOOL_MANAGED;
  }
}

TString<char> GetD3DFORMATName(Format format) {
  for (const auto& n : kNames)
    if (n.format == format) return TString<char>(n.name);
  // An unlisted format yields this message, newline included, so testing the result for emptiness
  // does not detect the failure.
  return TString<char>(": Unknown format!\n");
}

eMultisampleType GetEngineMultisampleType(uint32_t deviceType) {
  switch (deviceType) {
    case 2: return MULTISAMPLE_2_SAMPLES;
    case 4: return MULTISAMPLE_4_SAMPLES;
    case 6: return MULTISAMPLE_6_SAMPLES;
    // Only 2, 4 and 6 samples have an engine value; a device type of 3, for example, becomes
    // MULTISAMPLE_NONE and returns to the device as 0.
    default: return MULTISAMPLE_NONE;
  }
}

uint32_t GetD3DMultisampleType(eMultisampleType type) {
  switch (type) {
    case MULTISAMPLE_2_SAMPLES: return 2;
    case MULTISAMPLE_4_SAMPLES: return 4;
    case MULTISAMPLE_6_SAMPLES: return 6;
    default: return 0;
  }
}

unsigned GetTextureFormatBits(eTEXTUREFORMAT format) {
  const FormatEntry* e = FindEngine(format);
  // Zero stands both for TEXFMT_UNKNOWN and for a format without a row, so check it before
  // dividing by it.
  return e ? e->bits : 0;
}

// Counts depth bits alone: D24X8 gives 24 here but 32 from GetTextureFormatBits. Colour formats
// give 0.
unsigned GetDepthBufferBits(eTEXTUREFORMAT format) {
  switch (format) {
    case TEXFMT_D16_LOCKABLE:
    case TEXFMT_D16: return 16;
    case TEXFMT_D32:
    case TEXFMT_D32F_LOCKABLE: return 32;
    case TEXFMT_D15S1: return 15;
    case TEXFMT_D24S8:
    case TEXFMT_D24X8:
    case TEXFMT_D24X4S4:
    case TEXFMT_D24FS8: return 24;
    default: return 0;
  }
}

unsigned GetStencilBufferBits(eTEXTUREFORMAT format) {
  switch (format) {
    case TEXFMT_D15S1: return 1;
    case TEXFMT_D24S8:
    case TEXFMT_D24FS8: return 8;
    // With 24 depth bits this makes 28 of the pixel's 32; the other four are unused.
    case TEXFMT_D24X4S4: return 4;
    default: return 0;
  }
}

// Chooses the pool and usage bits for creating a texture. The render target and mipmap bits depend
// on the flags alone, while the pool follows the kind, and only the dynamic kind looks at the
// flags as well.
void GetD3DPoolAndUsage(eTEXTUREMEMPOOL kind, unsigned flags, Pool* pool, uint32_t* usage) {
  uint32_t u = 0;
  if (flags & TEXFLAG_RENDERTARGET) u |= pl::gfx::kUsageRenderTarget;
  if (flags & TEXFLAG_AUTOGENMIPMAP) u |= pl::gfx::kUsageAutoGenMipMap;
  Pool p;
  switch (kind) {
    case TEXMEMPOOL_MANAGED: p = Pool::Managed; break;
    case TEXMEMPOOL_DEFAULT: p = Pool::Default; break;
    case TEXMEMPOOL_SYSTEMMEM: p = Pool::SystemMem; break;
    case TEXMEMPOOL_DYNAMIC:
      if (flags & TEXFLAG_RENDERTARGET) {
        // Direct3D 9 accepts render targets only in the default pool. A dynamic render target thus
        // gets Pool::Default with both the render target and dynamic usage bits, or without the
        // dynamic bit under TEXFLAG_NODYNAMIC.
        p = Pool::Default;
        if (!(flags & TEXFLAG_NODYNAMIC)) u |= pl::gfx::kUsageDynamic;
      } else {
        // Without a render target the dynamic usage bit is never set; the flag only moves the
        // texture from the managed to the default pool.
        p = (flags & TEXFLAG_NODYNAMIC) ? Pool::Default : Pool::Managed;
      }
      break;
    default: p = Pool::Default; break;
  }
  // Either output may be null when the caller wants just the other.
  if (pool) *pool = p;
  if (usage) *usage = u;
}

// Sees only the device pool, so a texture requested as dynamic is reported as the default or
// managed pool it ended up in, never as TEXMEMPOOL_DYNAMIC.
eTEXTUREMEMPOOL GetRecordedMemPool(Pool pool) {
  if (pool == Pool::Default) return TEXMEMPOOL_DEFAULT;
  if (pool == Pool::SystemMem) return TEXMEMPOOL_SYSTEMMEM;
  return TEXMEMPOOL_MANAGED;
}

// Attributes 0 to 2 are addressing modes and 4 to 6 are filters; the others up to 12 pass through
// unchanged. An address or filter value beyond its table is also passed on as it is, so address 7
// stays 7.
uint32_t ConvertAttributeToD3D(unsigned attribute, uint32_t value) {
  if (attribute > 12) return 0;
  if (attribute <= 2) return value < 5 ? kAddressToD3D[value] : value;
  if (attribute >= 4 && attribute <= 6) return value < 6 ? kFilterToD3D[value] : value;
  return value;
}

uint32_t ConvertAttributeFromD3D(unsigned attribute, uint32_t value) {
  // Zero for an unknown attribute looks just like a converted value of 0, unlike the 0xFFFFFFFF
  // that marks a bad address or filter value below.
  if (attribute > 12) return 0;
  // Device addressing starts at 1, so 1 becomes 0 and 5 becomes 4, while 0 is refused.
  if (attribute <= 2) return value >= 1 && value <= 5 ? value - 1 : 0xFFFFFFFFu;
  if (attribute >= 4 && attribute <= 6) {
    if (value <= 3) return value;
    // Closes the gap in kFilterToD3D: 6 becomes 4 and 7 becomes 5. The device values 4 and 5 have
    // no engine filter and are refused.
    if (value == 6 || value == 7) return value - 2;
    return 0xFFFFFFFFu;
  }
  return value;
}

// The attribute passed here only selects the conversion rule; no sampler is touched.
uint32_t GetD3DTextureFilter(eTEXTUREFILTER filter) { return ConvertAttributeToD3D(TEXATTR_MAGFILTER, static_cast<uint32_t>(filter)); }
uint32_t GetD3DTextureAddress(eTEXTUREADDRESS address) { return ConvertAttributeToD3D(TEXATTR_ADDRESSU, static_cast<uint32_t>(address)); }

const char* SD3DSamplerState::c_pszStructFormat() { return "13i"; }

}  // namespace ORV
