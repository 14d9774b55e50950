// CKD_ArchiveSceneLoader: the race resource helper's loader over the
// engine's scene archives (".bin" beside ".res") of the game's file system,
// on the render device the engine draws with (none headless: the archives
// still load, their buffers stay in memory). With a texture size limit,
// every mipmapped picture of a loaded archive whose width or height reaches
// it is made from its second level down (a quarter of the memory).
#pragma once

#include "gamelib/scene/IKD_SceneLoader.h"

namespace ORV {
class CRenderDevice;
}

class CKD_ArchiveSceneLoader : public IKD_SceneLoader {
 public:
  void SetDevice(ORV::CRenderDevice* device) { m_pDevice = device; }
  // 0 keeps every level.
  void SetTextureSizeLimit(unsigned limit) { m_uTextureSizeLimit = limit; }
  unsigned GetTextureSizeLimit() const { return m_uTextureSizeLimit; }
  bool LoadWorld(const char* path, ORV::CWorld** world, void** archive) override;
  bool LoadTextures(const char* path, ORV::CTextureManager* textures, void** archive) override;
  ORV::EffectWrapper* LoadEffect(const char* name) override;

 private:
  ORV::CRenderDevice* m_pDevice = nullptr;
  unsigned m_uTextureSizeLimit = 0;
};
