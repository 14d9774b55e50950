// Registration of the scene's memory-image classes: scene objects, lights,
// cameras, debug shapes and convex bodies, meshes, models (skinned ones
// with their skeletons, bones and skinning data), the worlds, and the
// managers they embed.
#include "engine/scene/SceneImageClasses.h"

#include "engine/anim/AnimImageClasses.h"
#include "engine/render/DX9Archive.h"
#include "engine/scene/GenericWorld.h"
#include "engine/scene/MeshManager.h"
#include "engine/scene/PVSWorld.h"
#include "engine/scene/SectorizedWorld.h"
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
  // Id is a template parameter rather than an argument, so each instantiation is a function
  // without parameters whose address can be handed to Register as a creator.
  return CObjects3dManager::Create(Id);
}

}  // namespace

// Pairs each class id with the byte size of its memory image and a creator. The size must agree
// with what the class's Serialize walks, so a change to a class's image has to be repeated here.
void RegisterSceneImageClasses() {
  // This fills the creation registry that CreateSceneImageObject depends on when a creator is
  // later run, so an id listed below also needs its entry there.
  RegisterSceneClasses();
  RegisterRenderImageClasses();
  RegisterAnimationImageClasses();
  CSerializationRegistry* registry = CSerializationRegistry::GetInstance();
  // Without a registry the function ends quietly, but the three registration calls above have
  // already taken effect.
  if (!registry) return;
  registry->Register(ClassId::CNullObject, 208, &CreateSceneImageObject<ClassId::CNullObject>);
  registry->Register(ClassId::CCamera, 608, &CreateSceneImageObject<ClassId::CCamera>);
  registry->Register(ClassId::CAmbientLight, 224, &CreateSceneImageObject<ClassId::CAmbientLight>);
  registry->Register(ClassId::CDirectionalLight, 240, &CreateSceneImageObject<ClassId::CDirectionalLight>);
  // For example, 256 is the image size that CPointLight declares for its Serialize: the
  // scene-object image plus the attenuation block.
  registry->Register(ClassId::CPointLight, 256, &CreateSceneImageObject<ClassId::CPointLight>);
  registry->Register(ClassId::CSpotLight, 272, &CreateSceneImageObject<ClassId::CSpotLight>);
  registry->Register(ClassId::CModel3d, 256, &CreateSceneImageObject<ClassId::CModel3d>);
  registry->Register(ClassId::CLODModel3d, 288, &CreateSceneImageObject<ClassId::CLODModel3d>);
  registry->Register(ClassId::CAnimatedModel3d, 304, &CreateSceneImageObject<ClassId::CAnimatedModel3d>);
  registry->Register(ClassId::AnimatedLODModel3d, 352, &CreateSceneImageObject<ClassId::AnimatedLODModel3d>);
  registry->Register(ClassId::CInstancingLODModel3d, 336, &CreateSceneImageObject<ClassId::CInstancingLODModel3d>);
  registry->Register(ClassId::CInstancedModel3d, 272, &CreateSceneImageObject<ClassId::CInstancedModel3d>);
  // Debug shapes and the convex body.
  registry->Register(ClassId::CBox, 240, &CreateSceneImageObject<ClassId::CBox>);
  registry->Register(ClassId::CSphere, 224, &CreateSceneImageObject<ClassId::CSphere>);
  // Cone, cylinder and arrow share the size 240 because their dimensions live in
  // CRadialDebugShape, whose image is 240 bytes.
  registry->Register(ClassId::CCone, 240, &CreateSceneImageObject<ClassId::CCone>);
  registry->Register(ClassId::CCylinder, 240, &CreateSceneImageObject<ClassId::CCylinder>);
  registry->Register(ClassId::CArrow, 240, &CreateSceneImageObject<ClassId::CArrow>);
  registry->Register(ClassId::ConvexBodyObj3d, 224, &CreateSceneImageObject<ClassId::ConvexBodyObj3d>);
  // Meshes and worlds come from their own Create functions instead of the scene-object lookup. The
  // lambda's declared return type converts the specific pointer to Object*, so these creators have
  // the same signature as the template ones.
  registry->Register(ClassId::CMesh, 128, []() -> Object* { return CMeshManager::Create(); });
  registry->Register(ClassId::CPVSWorld, 232, []() -> Object* { return CPVSWorld::Create(); });
  registry->Register(ClassId::CSectorizedWorld, 216, []() -> Object* { return CSectorizedWorld::Create(); });
  // This is the one entry here that passes a fourth argument, its own function for walking the
  // image.
  registry->Register(ClassId::CGenericWorld, 176, []() -> Object* { return CGenericWorld::Create(); },
                     &WalkGenericWorldImage);
  // Managers live only embedded in worlds.
  for (uint32_t id : {ClassId::CObjects3dManager, ClassId::CMeshManager, ClassId::CTextureManager,
                      ClassId::CMaterialManager, ClassId::CAnimationManager, ClassId::CAnimatorManager,
                      ClassId::CSoundManager, ClassId::CVideoManager})
    registry->Register(id, 16, nullptr);
}

}  // namespace ORV
