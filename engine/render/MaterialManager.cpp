// The material manager, the material factory and the registration of the
// material classes.
#include "engine/render/MaterialManager.h"

#include "engine/render/DualPassEffectMaterial.h"
#include "engine/render/GenericEffectMaterial.h"
#include "engine/render/GenericLightingEffectMaterial.h"
#include "engine/render/HeatDistorsionEffectMaterial.h"
#include "engine/render/NGEffectMaterial.h"
#include "engine/render/NGParticleEffectMaterial.h"
#include "engine/render/ParticleEffectMaterial.h"
#include "engine/render/SkinningLightingEffectMaterial.h"
#include "engine/render/SphereEnvEffectMaterial.h"
#include "orv/Registry.h"
#include "orv/TypeRegistry.h"

namespace ORV {

CMaterialManager::~CMaterialManager() {}

// Looks up the create function by class id, so RegisterMaterialClasses has to run first. A missing
// registry, an unknown id and a create function that returns null all give the caller null, which
// it must check for.
CMaterial* CMaterialManager::Create(unsigned classId, eMaterialPipeline) {
  TRegistry<CMaterial>* registry = TRegistry<CMaterial>::GetInstance();
  TRegistry<CMaterial>::CreateFunc create = registry ? registry->GetCreateFunc(classId) : nullptr;
  return create ? create() : nullptr;
}

// The shared manager helpers read and write the whole list, so the entry layout is not decided
// here; the version is ignored.
SerializeResult CMaterialManager::Load(ArchiveStream& stream, unsigned) {
  ReadManager(stream, *this);
  return {ClassId::CMaterialManager, 0, nullptr};
}

SerializeResult CMaterialManager::Save(ArchiveStream& stream) const {
  WriteManager(stream, *this);
  return {ClassId::CMaterialManager, 0, nullptr};
}

// Fills the registry that CMaterialManager::Create searches. A new material class needs a row in
// this table before it can be made from its id.
void RegisterMaterialClasses() {
  static const struct {
    uint32_t id;
    TRegistry<CMaterial>::CreateFunc create;
  } kClasses[] = {
      {ClassId::NGEffectMaterial, &NGEffectMaterial::Create},
      {ClassId::CGenericEffectMaterial, &CGenericEffectMaterial::Create},
      {ClassId::CGenericLightingEffectMaterial, &CGenericLightingEffectMaterial::Create},
      {ClassId::CSkinningLightingEffectMaterial, &CSkinningLightingEffectMaterial::Create},
      {ClassId::CSphereEnvEffectMaterial, &CSphereEnvEffectMaterial::Create},
      {ClassId::CDualPassEffectMaterial, &CDualPassEffectMaterial::Create},
      {ClassId::CHeatDistorsionEffectMaterial, &CHeatDistorsionEffectMaterial::Create},
      {ClassId::CNGParticleEffectMaterial, &CNGParticleEffectMaterial::Create},
      {ClassId::CParticleEffectMaterial, &CParticleEffectMaterial::Create},
  };
  TRegistry<CMaterial>* registry = TRegistry<CMaterial>::GetInstance();
  // Without a registry nothing is recorded, and the caller is not told.
  if (!registry) return;
  // An id that is already present keeps its create function, which lets both the archive and the
  // image registration call this in any order.
  for (const auto& c : kClasses)
    if (!registry->IsRegistered(c.id)) registry->Register(c.id, c.create);
}

namespace {

// Describes a class that cannot be instantiated, so no create function is passed, unlike in the
// concrete variant below. These entries cover the interfaces whose ids appear as base records. The
// version is fixed at 1.
template <class T>
void RegisterMaterialAbstract(TypeRegistry& registry, uint32_t id, const char* name) {
  TypeInfo info = MakeAbstractTypeInfo<T>(id, 1);
  info.SetName(name);
  registry.Register(info);
}

// Material objects the archive creates are made by the class's own create
// function (engine allocator, default constructor).
template <class T>
void* CreateMaterialForArchive(IAllocator*) {
  // The cast to T* comes before the conversion to void*, because a void* may only be turned back
  // into the type it was made from. The allocator argument is ignored.
  return static_cast<T*>(T::Create());
}

// Pairs the type with CreateMaterialForArchive<T>, so T needs a static Create. The version comes
// from the caller because not every class uses the same source for it.
template <class T>
void RegisterMaterialConcrete(TypeRegistry& registry, uint32_t id, uint32_t version, const char* name) {
  TypeInfo info = MakeCountedTypeInfo<T>(id, version, &CreateMaterialForArchive<T>);
  info.SetName(name);
  registry.Register(info);
}

}  // namespace

// Sets up materials for stream archives: first the factory, then the abstract bases and
// interfaces, then concrete classes, and last the manager. The template argument and the id on
// each line must name the same class, since the helpers take them separately.
void RegisterMaterialArchiveTypes() {
  // Filling the factory here means one call serves both CMaterialManager::Create and the archive.
  RegisterMaterialClasses();
  TypeRegistry& registry = TypeRegistry::Instance();
  RegisterMaterialAbstract<CMaterial>(registry, ClassId::CMaterial, "CMaterial");
  RegisterMaterialAbstract<INGMaterial>(registry, ClassId::INGMaterial, "INGMaterial");
  RegisterMaterialAbstract<IGenericMaterial>(registry, ClassId::IGenericMaterial, "IGenericMaterial");
  RegisterMaterialAbstract<IGenericLightingMaterial>(registry, ClassId::IGenericLightingMaterial,
                                                     "IGenericLightingMaterial");
  RegisterMaterialAbstract<ISkinningLightingMaterial>(registry, ClassId::ISkinningLightingMaterial,
                                                      "ISkinningLightingMaterial");
  RegisterMaterialAbstract<ISphereEnvMaterial>(registry, ClassId::ISphereEnvMaterial, "ISphereEnvMaterial");
  RegisterMaterialAbstract<IDualPassMaterial>(registry, ClassId::IDualPassMaterial, "IDualPassMaterial");
  RegisterMaterialAbstract<IHeatDistorsionMaterial>(registry, ClassId::IHeatDistorsionMaterial,
                                                    "IHeatDistorsionMaterial");
  RegisterMaterialAbstract<IParticleMaterial>(registry, ClassId::IParticleMaterial, "IParticleMaterial");
  // Takes its version from the class's own constant, so a change there reaches the registry
  // without an edit here; the other concrete classes pass a literal 1.
  RegisterMaterialConcrete<NGEffectMaterial>(registry, ClassId::NGEffectMaterial, NGEffectMaterial::kTypeVersion,
                                             "NGEffectMaterial");
  RegisterMaterialConcrete<CGenericEffectMaterial>(registry, ClassId::CGenericEffectMaterial, 1,
                                                   "CGenericEffectMaterial");
  RegisterMaterialConcrete<CGenericLightingEffectMaterial>(registry, ClassId::CGenericLightingEffectMaterial, 1,
                                                           "CGenericLightingEffectMaterial");
  RegisterMaterialConcrete<CSkinningLightingEffectMaterial>(registry, ClassId::CSkinningLightingEffectMaterial, 1,
                                                            "CSkinningLightingEffectMaterial");
  RegisterMaterialConcrete<CSphereEnvEffectMaterial>(registry, ClassId::CSphereEnvEffectMaterial, 1,
                                                     "CSphereEnvEffectMaterial");
  RegisterMaterialConcrete<CDualPassEffectMaterial>(registry, ClassId::CDualPassEffectMaterial, 1,
                                                    "CDualPassEffectMaterial");
  RegisterMaterialConcrete<CParticleEffectMaterial>(registry, ClassId::CParticleEffectMaterial, 1, "");
  // The manager is not a CMaterial, so it has no row in the factory table and its entry is put
  // together function by function. Its id is fixed as a template argument, it is made by default
  // construction, and the last two functions lead to the Load and Save members above.
  TypeInfo manager = MakeTypeInfo(ClassId::CMaterialManager, 1, false,
                                  &TypeInfoFunctions::FixedClassId<ClassId::CMaterialManager>,
                                  &TypeInfoFunctions::CreateDefault<CMaterialManager>,
                                  &TypeInfoFunctions::ReleasePlain<CMaterialManager>,
                                  &TypeInfoFunctions::LoadMember<CMaterialManager>,
                                  &TypeInfoFunctions::SaveMember<CMaterialManager>);
  manager.SetName("CMaterialManager");
  registry.Register(manager);
}

}  // namespace ORV
