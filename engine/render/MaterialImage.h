// Pieces the materials' memory images share: the effect part every
// effect material carries after the 40-byte base (the effect through the
// Direct3D archive's effect table at 36, the technique name at 40, the
// blend and cull words from 52 to 72), a held texture as a pointed texture
// object, and the registration of the materials' image classes.
#pragma once

#include <cstdint>

#include "engine/render/EffectMaterialCommon.h"
#include "orv/GArchive.h"
#include "orv/GColor.h"
#include "orv/OrvExport.h"
#include "orv/TString.h"

namespace ORV {

class EffectWrapper;
class ITexture;

// Where the effect part ends.
inline constexpr unsigned kEffectMaterialPartEnd = 72;

// Loading: effect holds the archive's effect with one reference taken for
// the material (the one it held is released). Fails the walk outside a
// Direct3D archive.
ORV_API void SerializeEffectMaterialPart(GArchive& archive, EffectWrapper*& effect, TString<char>& technique,
                                         SMaterialBlend& blend);
// A held texture (one reference, as SwapMaterialTexture keeps it).
ORV_API void SerializeMaterialTexture(GArchive& archive, unsigned offset, const ITexture*& texture);
inline void SerializeMaterialColor(GArchive& archive, unsigned offset, GColor& colour) {
  archive.Plain(offset, colour.m_dwColor);
}

ORV_API void RegisterMaterialImageClasses();

}  // namespace ORV
