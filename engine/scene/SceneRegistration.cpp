/*
 * Makes scene classes known in two separate ways. RegisterSceneClasses maps class ids to Create
 * functions, with one registry each for scene objects, worlds and render cameras, so that code
 * holding just an id can get an instance. RegisterSceneArchiveTypes fills the TypeRegistry with
 * the records a stream archive works from: id, version, functions and usually a name. A class that
 * must be both creatable by id and storable in an archive needs an entry on both sides under the
 * same ClassId. Both functions also call their counterpart for the animation classes.
 */
#include "engine/scene/SceneRegistration.h"

#include "engine/anim/AnimRegistration.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/anim/PointEmitter.h"
#include "engine/scene/AmbientLight.h"
#include "engine/scene/AnimatedLODModel3d.h"
#include "engine/scene/AnimatedModel3d.h"
#include "engine/scene/Camera.h"
#include "engine/scene/DirectionalLight.h"
#include "engine/scene/GenericWorld.h"
#include "engine/scene/InstanceGroup.h"
#include "engine/scene/InstancedModel3d.h"
#include "engine/scene/InstancingLODModel3d.h"
#include "engine/scene/LODModel3d.h"
#include "engine/scene/MeshManager.h"
#include "engine/scene/Model3d.h"
#include "engine/scene/NullObject.h"
#include "engine/scene/Objects3dManager.h"
#include "engine/scene/PVSWorld.h"
#include "engine/scene/PointLight.h"
#include "engine/scene/Arrow.h"
#include "engine/scene/Box.h"
#include "engine/scene/Cone.h"
#include "engine/scene/ConvexBodyObj3d.h"
#include "engine/scene/Cylinder.h"
#include "engine/scene/Sphere.h"
#include "engine/scene/SectorizedWorld.h"
#include "engine/scene/SpotLight.h"
#include "orv/Archive.h"
#include "orv/ArchiveCollections.h"
#include "orv/TypeRegistry.h"

namespace ORV {

void RegisterSceneClasses() {
  // Each registry is tested on its own, so a missing one skips its block and the rest are still
  // filled.
  if (TRegistry<CObject3d>* objects = TRegistry<CObject3d>::GetInstance()) {
    objects->Register(ClassId::CNullObject, &CNullObject::Create);
    objects->Register(ClassId::CAmbientLight, &CAmbientLight::Create);
    objects->Register(ClassId::CDirectionalLight, &CDirectionalLight::Create);
    objects->Register(ClassId::CPointLight, &CPointLight::Create);
    objects->Register(ClassId::CSpotLight, &CSpotLight::Create);
    objects->Register(ClassId::CCamera, &CCamera::Create);
    objects->Register(ClassId::ConvexBodyObj3d, &ConvexBodyObj3d::Create);
    objects->Register(ClassId::CBox, &CBox::Create);
    objects->Register(ClassId::CSphere, &CSphere::Create);
    objects->Register(ClassId::CCone, &CCone::Create);
    objects->Register(ClassId::CCylinder, &CCylinder::Create);
    objects->Register(ClassId::CArrow, &CArrow::Create);
    objects->Register(ClassId::CModel3d, &CModel3d::Create);
    objects->Register(ClassId::CLODModel3d, &CLODModel3d::Create);
    objects->Register(ClassId::CInstancingLODModel3d, &CInstancingLODModel3d::Create);
    objects->Register(ClassId::CInstancedModel3d, &CInstancedModel3d::Create);
    objects->Register(ClassId::CAnimatedModel3d, &CAnimatedModel3d::Create);
    objects->Register(ClassId::AnimatedLODModel3d, &AnimatedLODModel3d::Create);
    // These two are declared under engine/anim, but they are created as CObject3d and therefore
    // belong in this registry.
    objects->Register(ClassId::CParticleSystem, &CParticleSystem::Create);
    objects->Register(ClassId::CPointEmitter, &CPointEmitter::Create);
  }
  // Worlds have a registry of their own, so a world id has to be looked up through
  // TRegistry<CWorld> and not among the scene objects.
  if (TRegistry<CWorld>* worlds = TRegistry<CWorld>::GetInstance()) {
    worlds->Register(ClassId::CGenericWorld, &CGenericWorld::Create);
    worlds->Register(ClassId::CPVSWorld, &CPVSWorld::Create);
    worlds->Register(ClassId::CSectorizedWorld, &CSectorizedWorld::Create);
  }
  RegisterAnimationClasses();
  // CCamera appears a second time under the same id but with another creator, because this
  // registry hands out IRenderCamera pointers while the one above hands out CObject3d pointers.
  if (TRegistry<IRenderCamera>* cameras = TRegistry<IRenderCamera>::GetInstance())
    cameras->Register(ClassId::CCamera, &CCamera::CreateRenderCamera);
}

namespace {

// Registers a counted class whose record version is 1. A class with a different version has to
// build its TypeInfo by hand, as CInstancingLODModel3d and CSectorizedWorld do below. The name is
// set on the local TypeInfo before it is handed to Register.
template <class T>
void RegisterCounted(TypeRegistry& registry, uint32_t id, const char* name) {
  TypeInfo info = MakeCountedTypeInfo<T>(id, 1);
  info.SetName(name);
  registry.Register(info);
}

}  // namespace

void RegisterSceneArchiveTypes() {
  TypeRegistry& registry = TypeRegistry::Instance();
  // CObject3d is abstract, so this record serves as the base part of other records, such as the
  // camera's below, and not as something to create.
  TypeInfo object = MakeAbstractTypeInfo<CObject3d>(ClassId::CObject3d, 1);
  object.SetName("CObject3d");
  registry.Register(object);
  RegisterCounted<CNullObject>(registry, ClassId::CNullObject, "CNullObject");
  RegisterCounted<CLight>(registry, ClassId::CLight, "CLight");
  RegisterCounted<CAmbientLight>(registry, ClassId::CAmbientLight, "CAmbientLight");
  RegisterCounted<CDirectionalLight>(registry, ClassId::CDirectionalLight, "CDirectionalLight");
  RegisterCounted<CPointLight>(registry, ClassId::CPointLight, "CPointLight");
  RegisterCounted<CSpotLight>(registry, ClassId::CSpotLight, "CSpotLight");
  RegisterCounted<ConvexBodyObj3d>(registry, ClassId::ConvexBodyObj3d, "ConvexBodyObj3d");
  // The other debug shapes too, so scene archives and the record tools
  // can carry them.
  RegisterCounted<CBox>(registry, ClassId::CBox, "CBox");
  RegisterCounted<CSphere>(registry, ClassId::CSphere, "CSphere");
  RegisterCounted<CCone>(registry, ClassId::CCone, "CCone");
  RegisterCounted<CCylinder>(registry, ClassId::CCylinder, "CCylinder");
  RegisterCounted<CArrow>(registry, ClassId::CArrow, "CArrow");
  // Managers use a helper of their own that takes the class id as a template argument, so the id
  // is fixed at compile time.
  TypeInfo manager = MakeManagerTypeInfo<CObjects3dManager, ClassId::CObjects3dManager>();
  manager.SetName("CObjects3dManager");
  registry.Register(manager);
  RegisterCounted<CMesh>(registry, ClassId::CMesh, "CMesh");
  TypeInfo meshes = MakeManagerTypeInfo<CMeshManager, ClassId::CMeshManager>();
  meshes.SetName("CMeshManager");
  registry.Register(meshes);
  RegisterCounted<CModel3d>(registry, ClassId::CModel3d, "CModel3d");
  RegisterCounted<CLODModel3d>(registry, ClassId::CLODModel3d, "CLODModel3d");
  // The version comes from the class itself, which keeps this entry in step when kRecordVersion
  // changes; RegisterCounted would fix it at 1.
  TypeInfo instancing = MakeCountedTypeInfo<CInstancingLODModel3d>(ClassId::CInstancingLODModel3d,
                                                                   CInstancingLODModel3d::kRecordVersion);
  instancing.SetName("CInstancingLODModel3d");
  RegisterCounted<CInstancedModel3d>(registry, ClassId::CInstancedModel3d, "CInstancedModel3d");
  registry.Register(instancing);
  // Instance groups are plain records: the model that receives one from
  // the archive holds it; one nobody received is destroyed with the archive.
  {
    using namespace TypeInfoFunctions;
    // MakeCountedTypeInfo does not fit a plain struct, so the id, create, release, load and save
    // functions are named one by one. ReleasePlain is the counterpart of CreateDefault here, and
    // the two should be changed together.
    TypeInfo group = MakeTypeInfo(ClassId::SInstanceGroup, 1, false, &FixedClassId<ClassId::SInstanceGroup>,
                                  &CreateDefault<SInstanceGroup>, &ReleasePlain<SInstanceGroup>,
                                  &LoadMember<SInstanceGroup>, &SaveMember<SInstanceGroup>);
    group.SetName("SInstanceGroup");
    registry.Register(group);
  }
  RegisterCounted<CAnimatedModel3d>(registry, ClassId::CAnimatedModel3d, "CAnimatedModel3d");
  RegisterCounted<AnimatedLODModel3d>(registry, ClassId::AnimatedLODModel3d, "AnimatedLODModel");
  RegisterAnimationArchiveTypes();
  // A camera's record is its scene-object record: the projection is the
  // owner's to set again.
  registry.Register(MakeBaseOnlyTypeInfo<CCamera, CObject3d, ClassId::CCamera, ClassId::CObject3d>(1));
  // Worlds: the abstract base record and the concrete worlds, created by
  // the archive through their registry creators.
  TypeInfo world = MakeAbstractTypeInfo<CWorld>(ClassId::CWorld, 1);
  registry.Register(world);
  RegisterCounted<CGenericWorld>(registry, ClassId::CGenericWorld, "CGenericWorld");
  RegisterCounted<CPVSWorld>(registry, ClassId::CPVSWorld, "CPVSWorld");
  // CSectorizedWorld::Load compares the stored version with this same constant and reads nothing
  // from older records, so raising it makes existing records load as empty.
  TypeInfo sectorized = MakeCountedTypeInfo<CSectorizedWorld>(ClassId::CSectorizedWorld,
                                                               CSectorizedWorld::kRecordVersion);
  sectorized.SetName("CSectorizedWorld");
  registry.Register(sectorized);
}

}  // namespace ORV
