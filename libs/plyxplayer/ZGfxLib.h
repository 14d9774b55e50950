// SKD_ZGfxLib: one loaded graphic library: the textures of its resource
// archives (one entry per page) and its pictures (SKD_ZGfxSprite), with a
// reference count kept by the graphic library manager. The library
// description ("GfxPak\<name>.lib", an XML document) names its resource
// archives, its texture pages and its pictures; CKD_ZGfxLibWriter writes
// it.
#pragma once

#include <cstdint>

#include "libs/plyxplayer/ZGfxSprite.h"

namespace ORV {
class CRenderDevice;
class ITexture;
class ReleaseQueue;
}  // namespace ORV

struct SKD_ZGfxLib {
  uint32_t id = 0;
  ORV::ITexture** textures = nullptr;  // one held reference per page
  uint32_t textureCount = 0;
  SKD_ZGfxSprite* sprites = nullptr;
  uint32_t spriteCount = 0;
  uint32_t refCount = 0;

  SKD_ZGfxLib() = default;
  ~SKD_ZGfxLib();
  SKD_ZGfxLib(const SKD_ZGfxLib&) = delete;
  SKD_ZGfxLib& operator=(const SKD_ZGfxLib&) = delete;

  // The first picture with that identifier, one use taken; or null.
  SKD_ZGfxSprite* FindSprite(uint32_t spriteId);
  // One use given back; false when the picture is not this library's.
  bool ReleaseSprite(SKD_ZGfxSprite* sprite);
  bool Owns(const SKD_ZGfxSprite* sprite) const {
    return sprites && sprite >= sprites && sprite < sprites + spriteCount;
  }
  // Reads the description at `path` (through the game's XML manager) and
  // its resource archives beside it; null (reported) when the description
  // cannot be read. Pages whose texture is missing leave their pictures
  // untextured.
  static SKD_ZGfxLib* Load(const char* path, uint32_t id, ORV::CRenderDevice* device);
  // Textures go to the render side's release queue when one is given.
  void ReleaseTextures(ORV::ReleaseQueue* queue);
};
