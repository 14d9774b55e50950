#include "engine/render/EffectWrapper.h"
#include "engine/render/Texture.h"
#include "engine/scene/World.h"
#include "gamelib/renderlib/SceneArchives.h"
#include "gamelib/scene/CKD_ArchiveSceneLoader.h"

bool CKD_ArchiveSceneLoader::LoadWorld(const char* path, ORV::CWorld** world, void** archive) {
  return LoadWorldFromBin(m_pDevice, path, world, archive, nullptr, m_uTextureSizeLimit);
}

bool CKD_ArchiveSceneLoader::LoadTextures(const char* path, ORV::CTextureManager* textures, void** archive) {
  if (LoadTexturesFromBin(m_pDevice, path, textures, archive, nullptr, m_uTextureSizeLimit)) return true;
  // A world file serves as a texture file too (the team manager's pictures
  // are the pit-box engineer's model file): its textures are taken.
  ORV::CWorld* world = nullptr;
  if (!textures || !LoadWorldFromBin(m_pDevice, path, &world, archive, nullptr, m_uTextureSizeLimit) || !world)
    return false;
  const ORV::CTextureManager& own = world->GetTextureManager();
  for (unsigned i = 0; i < own.GetSize(); ++i) textures->Add(own.GetAt(i));
  world->Release();
  return true;
}

ORV::EffectWrapper* CKD_ArchiveSceneLoader::LoadEffect(const char* name) {
  ORV::EffectWrapper* effect = nullptr;
  if (!ORV::EffectWrapper::CreateEffectFromFile(name, &effect)) return nullptr;
  return effect;
}
