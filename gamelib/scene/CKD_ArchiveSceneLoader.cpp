#include "engine/render/EffectWrapper.h"
#include "engine/scene/World.h"
#include "gamelib/renderlib/SceneArchives.h"
#include "gamelib/scene/CKD_ArchiveSceneLoader.h"

bool CKD_ArchiveSceneLoader::LoadWorld(const char* path, ORV::CWorld** world, void** archive) {
  return LoadWorldFromBin(m_pDevice, path, world, archive, nullptr, 0);
}

bool CKD_ArchiveSceneLoader::LoadTextures(const char* path, ORV::CTextureManager* textures, void** archive) {
  return LoadTexturesFromBin(m_pDevice, path, textures, archive, nullptr, 0);
}

ORV::EffectWrapper* CKD_ArchiveSceneLoader::LoadEffect(const char* name) {
  ORV::EffectWrapper* effect = nullptr;
  if (!ORV::EffectWrapper::CreateEffectFromFile(name, &effect)) return nullptr;
  return effect;
}
