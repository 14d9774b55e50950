// Registration of the scene's memory-image classes: the scene objects whose
// walks are complete, the worlds, and the managers they embed.
#include "engine/scene/SceneImageClasses.h"

#include "engine/render/DX9Archive.h"
#include "engine/scene/GenericWorld.h"
#include "engine/scene/Objects3dManager.h"
#include "engine/scene/SceneRegistration.h"
#include "engine/scene/WorldImage.h"
#include "orv/ClassIds.h"
#include "orv/SerializationRegistry.h"

namespace ORV {

namespace {

// Objects are created as their creation registry creates them.
template <uint32_t Id>
Object* CreateSceneImageObject() {
  return CObjects3dManager::Create(Id);
}

}  // namespace

void RegisterSceneImageClasses() {
  RegisterSceneClasses();
  RegisterRenderImageClasses();
  CSerializationRegistry* registry = CSerializationRegistry::GetInstance();
  if (!registry) return;
  registry->Register(ClassId::CNullObject, 208, &CreateSceneImageObject<ClassId::CNullObject>);
  registry->Register(ClassId::CGenericWorld, 176, []() -> Object* { return CGenericWorld::Create(); },
                     &WalkGenericWorldImage);
  // Managers live only embedded in worlds.
  for (uint32_t id : {ClassId::CObjects3dManager, ClassId::CMeshManager, ClassId::CTextureManager,
                      ClassId::CMaterialManager, ClassId::CAnimationManager, ClassId::CAnimatorManager,
                      ClassId::CSoundManager, ClassId::CVideoManager})
    registry->Register(id, 16, nullptr);
}

}  // namespace ORV
