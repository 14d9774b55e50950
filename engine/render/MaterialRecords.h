// Stream-archive helpers of the material records: textures as dynamic
// objects of the texture class, read back with one reference for the
// material.
#pragma once

#include "engine/render/EffectMaterialCommon.h"
#include "engine/render/Texture.h"
#include "orv/Archive.h"
#include "orv/ClassIds.h"

namespace ORV {

inline void SaveMaterialTexture(ArchiveStream& stream, const ITexture* texture) {
  stream.GetOwner()->SaveObject(texture, ClassId::ITexture);
}

// The texture of the record (one reference for the caller), or null.
inline const ITexture* LoadMaterialTexture(ArchiveStream& stream) {
  ITexture* texture = nullptr;
  if (stream.CanContinue()) stream.GetOwner()->LoadObject(texture, ClassId::ITexture);
  if (texture) texture->AddRef();
  return texture;
}

// Reads the record's texture into a material's slot, which keeps the one
// reference; the slot's previous texture is released.
inline void LoadMaterialTextureInto(ArchiveStream& stream, const ITexture*& slot) {
  const ITexture* texture = LoadMaterialTexture(stream);
  SwapMaterialTexture(slot, texture);
  if (texture) texture->Release();
}

}  // namespace ORV
