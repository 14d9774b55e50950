// Translations between the engine's texture vocabulary (Texture.h) and the
// graphics device's values (formats, pools, usages, multisampling, sampler
// states), and the record in which a texture's sampler settings travel.
#pragma once

#include <cstdint>

#include "engine/render/Texture.h"
#include "orv/OrvExport.h"
#include "orv/TString.h"
#include "pl/gfx/types.h"

namespace ORV {

// The device format of an engine format; unknown (0) for numbers without one.
ORV_API pl::gfx::Format GetD3DFORMAT(eTEXTUREFORMAT format);
// The exact inverse on the formats of the table; 0 for every other format.
ORV_API eTEXTUREFORMAT GetEngineTEXTUREFORMAT(pl::gfx::Format format);
// One mapping, its own inverse: 0 <-> 1, 1 <-> 0, 2 <-> 2, anything else 0.
ORV_API pl::gfx::Pool GetD3DPOOL(eTEXTUREMEMPOOL pool);
ORV_API eTEXTUREMEMPOOL GetEngineTEXTUREMEMPOOL(pl::gfx::Pool pool);
// "D3DFMT_..." for the named formats, ": Unknown format!\n" otherwise.
ORV_API TString<char> GetD3DFORMATName(pl::gfx::Format format);
// Device multisample types 2, 4, 6 -> 1, 2, 3; anything else 0. And back.
ORV_API eMultisampleType GetEngineMultisampleType(uint32_t deviceType);
ORV_API uint32_t GetD3DMultisampleType(eMultisampleType type);
// Bits per texel of an engine format (0 for numbers outside the table).
ORV_API unsigned GetTextureFormatBits(eTEXTUREFORMAT format);
// Depth and stencil bits of the depth formats (0 for other formats).
ORV_API unsigned GetDepthBufferBits(eTEXTUREFORMAT format);
ORV_API unsigned GetStencilBufferBits(eTEXTUREFORMAT format);
// The device pool and usage for a pool kind and creation flags.
ORV_API void GetD3DPoolAndUsage(eTEXTUREMEMPOOL kind, unsigned flags, pl::gfx::Pool* pool, uint32_t* usage);
// The pool kind a texture records after creation: default 1, system memory
// 2, any other pool 0.
ORV_API eTEXTUREMEMPOOL GetRecordedMemPool(pl::gfx::Pool pool);

// Attribute value converters by attribute number (addressing 0..2, filters
// 4..6 translate; 3 and 7..12 pass; above 12 gives 0). From-device answers
// 0xFFFFFFFF for device values without an engine value.
ORV_API uint32_t ConvertAttributeToD3D(unsigned attribute, uint32_t value);
ORV_API uint32_t ConvertAttributeFromD3D(unsigned attribute, uint32_t value);
// Engine filter and addressing values to device values (the sampler of the
// device's own 2D and default-shader draws).
ORV_API uint32_t GetD3DTextureFilter(eTEXTUREFILTER filter);
ORV_API uint32_t GetD3DTextureAddress(eTEXTUREADDRESS address);

// The thirteen sampler states of a texture, device values, states 1..13.
struct ORV_API SD3DSamplerStateValues {
  int32_t addressU, addressV, addressW, borderColor, magFilter, minFilter, mipFilter, mipMapLodBias, maxMipLevel,
      maxAnisotropy, srgbTexture, elementIndex, dmapOffset;
};
union ORV_API SD3DSamplerState {
  SD3DSamplerStateValues values;
  int32_t states[13];

  SD3DSamplerState& operator=(const SD3DSamplerState& other) {
    for (int i = 0; i < 13; ++i) states[i] = other.states[i];
    return *this;
  }
  // "13i": thirteen 32-bit integers.
  static const char* c_pszStructFormat();
};
static_assert(sizeof(SD3DSamplerState) == 52);

}  // namespace ORV
