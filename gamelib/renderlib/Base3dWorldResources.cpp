// Base3dWorld: where objects go. Resources merge into the engine world's
// managers; lights and particle systems join the world's lists; every
// object's materials join the material groups the environment drives; and
// at the next synchronisation each object reaches the sections whose object
// flag matches one of its property names (or its ORV_Category value), the
// shadow-casting and particle sections, or else the world's no-flag
// section. The three named lights and the dynamic reflections live here too.
#include <algorithm>
#include <cstring>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/render/NGEffectMaterial.h"
#include "engine/render/RenderDevice.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/AmbientLight.h"
#include "engine/scene/DirectionalLight.h"
#include "engine/scene/Mesh.h"
#include "gamelib/renderlib/Base3dWorld.h"
#include "gamelib/renderlib/CKD_MotionBlur.h"
#include "gamelib/renderlib/CRenderLibThread.h"
#include "gamelib/renderlib/CWRSPlugInSort.h"
#include "gamelib/renderlib/CWorldRenderSection.h"
#include "gamelib/renderlib/CWorldScene.h"
#include "gamelib/renderlib/NoFlagRenderSection.h"
#include "gamelib/renderlib/ObjectCategory.h"
#include "gamelib/renderlib/RenderItem.h"
#include "gamelib/renderlib/RenderTargetInterface.h"
#include "gamelib/renderlib/WorldXmlConfig.h"
#include "orv/ClassIds.h"
#include "orv/Hash.h"
#include "orv/Memory.h"
#include "orv/PropertyCollection.h"
#include "orv/Registry.h"
#include "orv/Report.h"

namespace RenderLib {

namespace {

// How many names of objects without a section one report line carries.
constexpr unsigned kUnsortedNamesTold = 8;

// Walks both strings in step until a character differs or both end together, so "Shadow" against
// "ShadowCast" fails where the terminator meets the 'c'. Only A to Z are folded, and neither
// pointer may be null.
bool ResEqualNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const char x = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a + 32) : *a;
    const char y = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b + 32) : *b;
    if (x != y) return false;
    if (!x) return true;
  }
}

// Adds the source's entries that are neither null nor already in the destination, so merging the
// same manager twice changes nothing. A null source is skipped, which lets callers pass null for
// the kinds they do not bring.
template <class T>
void ResMerge(T& destination, const T* source) {
  if (!source) return;
  for (unsigned i = 0; i < source->GetSize(); ++i)
    if (source->GetAt(i) && !destination.Contains(source->GetAt(i))) destination.Add(source->GetAt(i));
}

// Meshes often share a material; the Contains test keeps one entry per group, however many objects
// bring it.
void ResAddOnce(ORV::CMaterialManager& group, ORV::CMaterial* material) {
  if (material && !group.Contains(material)) group.Add(material);
}

// The light in the list whose name hash is Hash64(name) and whose class is
// classId, or null.
ORV::CObject3d* ResFindLight(const ORV::CObjects3dManager& lights, const std::string& name, unsigned classId) {
  const uint64_t hash = ORV::Hash64(name.c_str());
  for (unsigned i = 0; i < lights.GetSize(); ++i) {
    ORV::CObject3d* light = lights.GetAt(i);
    if (light->GetClassId() == classId && light->GetId().GetNameHash() == hash) return light;
  }
  return nullptr;
}

// The new light gains its reference before the old one loses its own, so holding the light already
// in the slot cannot destroy it in between. A null light just empties the slot.
void ResHold(ORV::CObject3d*& slot, ORV::CObject3d* light) {
  if (light) light->AddRef();
  if (slot) slot->Release();
  slot = light;
}

ORV::GColor ResColour(uint32_t argb) { return ORV::GColor(argb); }

}  // namespace

// ---------------------------------------------------------------- commands

class Base3dWorld::TransferResourcesCmd : public CThreadCommand {
 public:
  // The command has its own manager, not a reference, because AddObject passes a local list that
  // is gone by the time the command runs. The world is counted so that it outlives the wait in the
  // queue.
  TransferResourcesCmd(const ORV::CObjects3dManager& objects, Base3dWorld* world) : m_oObjects(objects), m_pWorld(world) {
    m_pWorld->AddRef();
  }
  ~TransferResourcesCmd() override { m_pWorld->Release(); }
  void Execute() override { m_pWorld->ExecuteTransfer(m_oObjects); }

 private:
  ORV::CObjects3dManager m_oObjects;
  Base3dWorld* m_pWorld;
};

class Base3dWorld::AddDynamicReflectionCmd : public CThreadCommand {
 public:
  // World and object are counted until the command is destroyed. The reflection stays a bare
  // pointer, so the caller must keep it alive for as long as the world may hand it out through
  // GetDynamicReflection.
  AddDynamicReflectionCmd(Base3dWorld* world, ORV::CObject3d* object, const IDynamicReflection* reflection)
      : m_pWorld(world), m_pObject(object), m_pReflection(reflection) {
    m_pWorld->AddRef();
    m_pObject->AddRef();
  }
  ~AddDynamicReflectionCmd() override {
    m_pObject->Release();
    m_pWorld->Release();
  }
  void Execute() override { m_pWorld->ExecuteAddReflection(m_pObject, m_pReflection); }

 private:
  Base3dWorld* m_pWorld;
  ORV::CObject3d* m_pObject;
  const IDynamicReflection* m_pReflection;
};

// The reflection pointer serves only as a key to compare with the table's entries; it is not
// dereferenced here.
class Base3dWorld::RemoveDynamicReflectionCmd : public CThreadCommand {
 public:
  RemoveDynamicReflectionCmd(Base3dWorld* world, const IDynamicReflection* reflection)
      : m_pWorld(world), m_pReflection(reflection) {
    m_pWorld->AddRef();
  }
  ~RemoveDynamicReflectionCmd() override { m_pWorld->Release(); }
  void Execute() override { m_pWorld->ExecuteRemoveReflection(m_pReflection); }

 private:
  Base3dWorld* m_pWorld;
  const IDynamicReflection* m_pReflection;
};

// ---------------------------------------------------------------- update side

ORV::eWorldResult Base3dWorld::TransferResources(const ORV::CObjects3dManager* objects,
                                                 const ORV::CObjects3dManager* alphaObjects,
                                                 const ORV::CMeshManager* meshes, const ORV::CMaterialManager* materials,
                                                 const ORV::CTextureManager* textures,
                                                 const ORV::CWorldAnimationList* animations,
                                                 const ORV::CWorldAnimatorList* animators, const void*) {
  // The merges happen at once, on the calling side, while placement into sections waits for the
  // queued command. Alpha objects are only merged: the light, particle, material and section steps
  // below walk the plain object list, so an alpha object must be in that list too.
  ResMerge(m_oObjects, objects);
  ResMerge(m_oAlphaObjects, alphaObjects);
  ResMerge(m_oMeshes, meshes);
  ResMerge(m_oMaterials, materials);
  ResMerge(m_oTextures, textures);
  ResMerge(m_oAnimations, animations);
  ResMerge(m_oAnimators, animators);
  if (objects && objects->GetSize() > 0) {
    for (unsigned i = 0; i < objects->GetSize(); ++i) {
      ORV::CObject3d* object = objects->GetAt(i);
      if (!object) continue;
      const unsigned id = object->GetClassId();
      if (id == ORV::ClassId::CDirectionalLight || id == ORV::ClassId::CAmbientLight ||
          id == ORV::ClassId::CPointLight || id == ORV::ClassId::CSpotLight)
        RegisterLight(object);
      else if (id == ORV::ClassId::CParticleSystem && !m_oParticles.Contains(object))
        m_oParticles.Add(object);
      // Lights and particle systems pass through here as well; an object without a mesh array
      // simply returns early.
      GroupMaterials(object);
    }
    // A failed push costs only the placement into sections; everything merged above stays and the
    // result is still success.
    if (!PushNewCommand<TransferResourcesCmd>(m_pThread, CRenderLibThread::MODE_ONCE, *objects, this))
      ORV::Report("Base3dWorld::TransferResources: the objects could not be queued\n");
  }
  m_bResourcesChanged = true;
  return ORV::eWorldResult_Success;
}

// The same steps as TransferResources for a single object. The result is 1 on each path, null
// object included, so it does not tell whether something was added.
int32_t Base3dWorld::AddObject(ORV::CObject3d* object, bool alpha) {
  if (!object) return 1;
  if (!m_oObjects.Contains(object)) m_oObjects.Add(object);
  if (alpha && !m_oAlphaObjects.Contains(object)) m_oAlphaObjects.Add(object);
  const unsigned id = object->GetClassId();
  if (id == ORV::ClassId::CDirectionalLight || id == ORV::ClassId::CAmbientLight || id == ORV::ClassId::CPointLight ||
      id == ORV::ClassId::CSpotLight)
    RegisterLight(object);
  else if (id == ORV::ClassId::CParticleSystem && !m_oParticles.Contains(object))
    m_oParticles.Add(object);
  GroupMaterials(object);
  // The transfer command takes a manager, so the single object is wrapped in one.
  ORV::CObjects3dManager one;
  one.Add(object);
  PushNewCommand<TransferResourcesCmd>(m_pThread, CRenderLibThread::MODE_ONCE, one, this);
  m_bResourcesChanged = true;
  return 1;
}

// The new world is counted before the old one is released, so setting the same world again keeps
// it alive. Null only drops the source; what was merged from it earlier remains.
void Base3dWorld::SetSourceWorld(ORV::CWorld* world) {
  if (world) world->AddRef();
  if (m_pSourceWorld) m_pSourceWorld->Release();
  m_pSourceWorld = world;
  if (!world) return;
  ORV::CWorldAnimatorList& animators = world->GetAnimatorManager();
  for (unsigned i = 0; i < animators.GetSize(); ++i)
    if (auto* animator = dynamic_cast<ORV::CAnimator*>(animators.GetAt(i))) animator->Play(1);
  // Only the two object lists are handed over; ResMerge skips the five null managers.
  TransferResources(&world->GetObjects3dManager(), &world->GetAlphaObjects3dManager(), nullptr, nullptr, nullptr,
                    nullptr, nullptr);
}

// Sorts the object's materials into the groups that ApplyLights writes to. The groups are not
// exclusive: a material shared by a dynamic and a static object can end up in both kinds.
void Base3dWorld::GroupMaterials(const ORV::CObject3d* object) {
  const ORV::CGrowableArray<ORV::CMesh*>* meshes = object->GetMeshArray();
  if (!meshes) return;
  bool dynamicCategory = false, staticCategory = false;
  // Dynamic wins when an object matches both category lists. Without a configuration both flags
  // stay false, and only the shadow intensity group can receive materials.
  if (m_pConfig) {
    // The count is clamped before the cast because a negative one would turn into a huge unsigned
    // length: -1 would become 4294967295 and run far past the array.
    dynamicCategory = HasAnyObjectCategory(object, m_pConfig->DynamicORVCategories,
                                           static_cast<unsigned>(std::max(0, m_pConfig->DynamicORVCategoriesCount)));
    staticCategory = !dynamicCategory &&
                     HasAnyObjectCategory(object, m_pConfig->StaticORVCategories,
                                          static_cast<unsigned>(std::max(0, m_pConfig->StaticORVCategoriesCount)));
  }
  for (unsigned i = 0; i < meshes->size(); ++i) {
    ORV::CMaterial* material = (*meshes)[i] ? (*meshes)[i]->GetMaterial() : nullptr;
    if (!material) continue;
    auto* effect = dynamic_cast<ORV::NGEffectMaterial*>(material);
    // This group depends on the material's parameter alone, not on the object's category.
    if (effect && effect->HasParam(ORV::IMP_fShadowIntensity)) ResAddOnce(m_aGroups[GROUP_SHADOW_INTENSITY], material);
    if (dynamicCategory) {
      // Materials that are not effects belong here too, since ApplyLights reaches this group
      // through the base class's SetAmbient. The other groups need effect parameters or resources
      // and therefore take effect materials only.
      if (!effect || effect->HasParam(static_cast<ORV::eInternalMaterialParam>(0)))
        ResAddOnce(m_aGroups[GROUP_DYNAMIC_AMBIENT], material);
      if (effect && effect->HasResource(static_cast<ORV::eMaterialResource>(12)))
        ResAddOnce(m_aGroups[GROUP_DYNAMIC_RESOURCE], material);
    } else if (staticCategory && effect) {
      ResAddOnce(m_aGroups[GROUP_STATIC_SHADOW_FADE], material);
    }
  }
}

// ---------------------------------------------------------------- lights

void Base3dWorld::RegisterLight(ORV::CObject3d* light) {
  // A light already listed is not matched a second time, so one that arrived before its name could
  // match is left for ResolveLights to pick up.
  if (!light || m_oLights.Contains(light)) return;
  m_oLights.Add(light);
  if (!m_pConfig) return;
  const unsigned id = light->GetClassId();
  const uint64_t hash = light->GetId().GetNameHash();
  // Tries the name with the environment suffix first, then the bare name if allowed. With "Sun"
  // and the suffix "_Night", a light called "Sun_Night" matches in either mode, "Sun" only when
  // bareToo is set.
  auto matches = [&](const char* name, bool bareToo) {
    if (!name || !*name) return false;
    if (hash == ORV::Hash64((std::string(name) + m_sEnvSuffix).c_str())) return true;
    return bareToo && hash == ORV::Hash64(name);
  };
  if (id == ORV::ClassId::CDirectionalLight) {
    // The first matching light keeps the slot. Both tests run, so one light can fill both slots,
    // each with a reference of its own.
    if (!m_pStaticLight && matches(m_pConfig->LightForStatics, true)) ResHold(m_pStaticLight, light);
    if (!m_pDynamicLight && matches(m_pConfig->LightForDynamics, true)) ResHold(m_pDynamicLight, light);
  }
  // The suffix must not be empty here: with an empty one the suffixed name equals the bare name,
  // and a bare match would slip through although bareToo is false. Bare ambient names are left to
  // ResolveLights.
  if (id == ORV::ClassId::CAmbientLight && !m_pAmbientLight && !m_sEnvSuffix.empty() &&
      matches(m_pConfig->AmbientLight, false))
    ResHold(m_pAmbientLight, light);
}

// A configured name, compared without regard to case, is answered by the held light whatever that
// light is called. Otherwise the list is searched, the suffixed name before the bare one, so the
// environment's own variant is preferred. Null means nothing was found.
ORV::CObject3d* Base3dWorld::FindDirectionalLight(const char* name) const {
  if (!name || !*name) return nullptr;
  if (m_pConfig && m_pConfig->LightForStatics && ResEqualNoCase(m_pConfig->LightForStatics, name) && m_pStaticLight)
    return m_pStaticLight;
  if (m_pConfig && m_pConfig->LightForDynamics && ResEqualNoCase(m_pConfig->LightForDynamics, name) && m_pDynamicLight)
    return m_pDynamicLight;
  if (!m_sEnvSuffix.empty())
    if (ORV::CObject3d* light = ResFindLight(m_oLights, name + m_sEnvSuffix, ORV::ClassId::CDirectionalLight))
      return light;
  return ResFindLight(m_oLights, name, ORV::ClassId::CDirectionalLight);
}

// Follows the same order as FindDirectionalLight, with the single ambient slot and the ambient
// class.
ORV::CObject3d* Base3dWorld::FindAmbientLight(const char* name) const {
  if (!name || !*name) return nullptr;
  if (m_pConfig && m_pConfig->AmbientLight && ResEqualNoCase(m_pConfig->AmbientLight, name) && m_pAmbientLight)
    return m_pAmbientLight;
  if (!m_sEnvSuffix.empty())
    if (ORV::CObject3d* light = ResFindLight(m_oLights, name + m_sEnvSuffix, ORV::ClassId::CAmbientLight))
      return light;
  return ResFindLight(m_oLights, name, ORV::ClassId::CAmbientLight);
}

// Fills empty slots only. After m_sEnvSuffix changes, lights already held stay until ReleaseLights
// has emptied the slots and this runs again.
void Base3dWorld::ResolveLights() {
  if (!m_pConfig) return;
  // The held light answers a configured name first; an empty slot falls
  // through to the lights list (suffixed name, then the bare one).
  if (!m_pStaticLight && m_pConfig->LightForStatics)
    ResHold(m_pStaticLight, FindDirectionalLight(m_pConfig->LightForStatics));
  if (!m_pDynamicLight && m_pConfig->LightForDynamics)
    ResHold(m_pDynamicLight, FindDirectionalLight(m_pConfig->LightForDynamics));
  if (!m_pAmbientLight && m_pConfig->AmbientLight)
    ResHold(m_pAmbientLight, FindAmbientLight(m_pConfig->AmbientLight));
}

// Gives up only the slots' references; the lights remain in m_oLights, where ResolveLights can
// find them again.
void Base3dWorld::ReleaseLights() {
  ResHold(m_pStaticLight, nullptr);
  ResHold(m_pDynamicLight, nullptr);
  ResHold(m_pAmbientLight, nullptr);
}

// Copies the held lights' present state into the environment settings. A setting marked
// NeverChangeThis keeps its own values, and an empty slot leaves its setting untouched because the
// cast of null yields null.
void Base3dWorld::CaptureLights() {
  auto capture = [](ORV::CObject3d* object, SceneEnvSettings::SDynamicLight& setting) {
    auto* light = dynamic_cast<ORV::CColoredLight*>(object);
    if (!light || setting.NeverChangeThis) return;
    // The direction is stored as the Z axis of the light's local matrix; ApplyLights goes the
    // other way and builds a matrix from it.
    const ORV::GVector3& forward = light->GetLocalMatrix().GetZAxis();
    setting.Direction[0] = forward.x;
    setting.Direction[1] = forward.y;
    setting.Direction[2] = forward.z;
    setting.Intensity = light->GetIntensity();
    setting.Color = light->GetDiffuseColor().Get();
  };
  capture(m_pStaticLight, m_oEnvironment.LightForStatics);
  capture(m_pDynamicLight, m_oEnvironment.LightForDynamics);
  if (auto* ambient = dynamic_cast<ORV::CColoredLight*>(m_pAmbientLight))
    if (!m_oEnvironment.GlobalAmbient.NeverChangeThis)
      m_oEnvironment.GlobalAmbient.GlobalAmbient = ambient->GetAmbientColor().Get();
}

// Writes the environment settings out to the held lights, the device's global ambient and the four
// material groups. Nothing is remembered between calls, so materials grouped later get their
// values at the next call.
void Base3dWorld::ApplyLights() {
  auto apply = [](ORV::CObject3d* object, const SceneEnvSettings::SDynamicLight& setting) {
    auto* light = dynamic_cast<ORV::CColoredLight*>(object);
    if (!light) return;
    // Only the middle colour comes from the setting, the one CaptureLights reads back as diffuse;
    // the outer two are fixed white with zero alpha.
    light->SetColors(ResColour(0x00FFFFFFu), ResColour(setting.Color), ResColour(0x00FFFFFFu));
    light->SetIntensity(setting.Intensity);
    const ORV::GVector3 direction(setting.Direction[0], setting.Direction[1], setting.Direction[2]);
    // A zero direction gives no look to build, so the light keeps its old matrix; its colours and
    // intensity have been set by then.
    if (direction.x == 0.0f && direction.y == 0.0f && direction.z == 0.0f) return;
    // Straight up or down: the world up axis cannot be the up of the look.
    const bool vertical = direction.x == 0.0f && direction.z == 0.0f;
    ORV::GMatrix look;
    look.LookAt(ORV::GVector3(0, 0, 0), direction, vertical ? ORV::GVector3(0, 0, 1) : ORV::GVector3(0, 1, 0));
    light->SetLocalMatrix(look);
  };
  apply(m_pStaticLight, m_oEnvironment.LightForStatics);
  apply(m_pDynamicLight, m_oEnvironment.LightForDynamics);
  const ORV::GColor ambient = ResColour(m_oEnvironment.GlobalAmbient.GlobalAmbient);
  if (auto* light = dynamic_cast<ORV::CColoredLight*>(m_pAmbientLight)) light->SetAmbientColor(ambient);
  // The device receives the ambient colour even when no ambient light is held.
  if (ORV::CRenderDevice* device = m_pEngine ? m_pEngine->GetRenderDevice() : nullptr) device->SetGlobalAmbient(ambient);

  // Scales 0..255 to 0..1 for the shader parameter; 51, for example, becomes 0.2.
  const float intensity = static_cast<float>(m_oEnvironment.m_sShadowSettings.ShadowColorIntensity) / 255.0f;
  for (unsigned i = 0; i < m_aGroups[GROUP_SHADOW_INTENSITY].GetSize(); ++i)
    if (auto* m = dynamic_cast<ORV::NGEffectMaterial*>(m_aGroups[GROUP_SHADOW_INTENSITY].GetAt(i)))
      m->SetFloatParam(ORV::IMP_fShadowIntensity, intensity);
  for (unsigned i = 0; i < m_aGroups[GROUP_DYNAMIC_AMBIENT].GetSize(); ++i)
    m_aGroups[GROUP_DYNAMIC_AMBIENT].GetAt(i)->SetAmbient(ResColour(m_oEnvironment.AmbientForDynamics), 0);
  // The parameter is passed as four floats, so the two range values are padded with zeros and the
  // size given is that of the whole array.
  const float fade[4] = {m_oEnvironment.m_sShadowSettings.fFadingRange[0],
                         m_oEnvironment.m_sShadowSettings.fFadingRange[1], 0.0f, 0.0f};
  for (unsigned i = 0; i < m_aGroups[GROUP_STATIC_SHADOW_FADE].GetSize(); ++i)
    if (auto* m = dynamic_cast<ORV::NGEffectMaterial*>(m_aGroups[GROUP_STATIC_SHADOW_FADE].GetAt(i)))
      m->SetParamByName("g_v4ShadowFadingZRange", fade, sizeof fade);
  // Without render targets the texture is null, and the materials' resource is then set to null
  // instead of keeping an earlier texture.
  ORV::ITexture* cube = m_pTargets ? m_pTargets->GetTexture(5) : nullptr;
  for (unsigned i = 0; i < m_aGroups[GROUP_DYNAMIC_RESOURCE].GetSize(); ++i)
    if (auto* m = dynamic_cast<ORV::NGEffectMaterial*>(m_aGroups[GROUP_DYNAMIC_RESOURCE].GetAt(i)))
      m->SetResource(static_cast<ORV::eMaterialResource>(12), cube);
}

// Capture must come first. Settings free to change take over the lights' state and are written
// back unchanged, while those marked NeverChangeThis override the lights. In the reverse order the
// stored settings would overwrite every held light before it was read.
void Base3dWorld::ApplyEnvironment() {
  CaptureLights();
  ApplyLights();
  // New lights and settings: the motion blur must not smear across them.
  if (GetMotionBlurObject()) GetMotionBlurObject()->RequestReset();
}

// ---------------------------------------------------------------- render side

CWorldRenderSection* Base3dWorld::GetNoFlagSection() {
  // The section is built on first need and found by its name hash from then on.
  if (CWorldRenderSection* found = FindRenderSection(ORV::Hash64(m_sNoFlagSection.c_str()))) return found;
  auto* section = ORV::GMemNew<NoFlagRenderSection>(ORV::gmem, __FILE__, __LINE__, __func__);
  auto* plugIn = ORV::GMemNew<CWRSPlugInSort>(ORV::gmem, __FILE__, __LINE__, __func__);
  // Either allocation may fail alone, so whichever succeeded is released before giving up.
  if (!section || !plugIn) {
    if (section) section->Release();
    if (plugIn) plugIn->Release();
    return nullptr;
  }
  section->SetPlugIn(plugIn);
  // The section keeps the plug-in from here; only the local reference is dropped.
  plugIn->Release();
  section->Init(m_pEngine ? m_pEngine->GetRenderDevice() : nullptr, m_pThreadManager, this);
  section->SetName(m_sNoFlagSection.c_str());
  section->SetFlags(255);
  m_oSections.emplace(m_sNoFlagSection.c_str(), section);  // the section table's reference
  return section;
}

// Adds the object to each section whose name equals the key, ignoring case. True means that such a
// section exists, even if the object was already in it, so a repeated transfer still counts the
// object as placed.
bool Base3dWorld::DistributeByKey(ORV::CObject3d* object, const char* key) {
  bool any = false;
  for (auto& entry : m_oSections) {
    if (!ResEqualNoCase(entry.first.c_str(), key)) continue;
    any = true;
    CWorldRenderSection* section = entry.second;
    if (!section->GetObjects().Contains(object)) section->AddObjects(object);
  }
  return any;
}

void Base3dWorld::ExecuteTransfer(const ORV::CObjects3dManager& objects) {
  // With no sections at all the objects are not distributed, and no no-flag section is created for
  // them either; the earlier merges are unaffected.
  if (m_oSections.empty()) {
    ORV::Report("*** Base3dWorld not initialized through XML file ***\n");
    return;
  }
  const uint64_t categoryKey = ObjectCategoryKey();
  // Objects without a section of their own, told once per transfer in one
  // line (a race's bikes bring hundreds of parts).
  unsigned unsorted = 0;
  std::string unsortedNames;
  for (unsigned i = 0; i < objects.GetSize(); ++i) {
    ORV::CObject3d* object = objects.GetAt(i);
    if (!object) continue;
    bool placed = false;
    if (auto* properties = dynamic_cast<ORV::PropertyCollection*>(object->GetUserData())) {
      // All properties are tried without stopping at the first hit, so one object can land in
      // several sections.
      for (unsigned p = 0; p < properties->GetNumProperties(); ++p) {
        const ORV::GVariant& value = properties->GetValueByIndex(p);
        const char* name = properties->GetNameByIndex(p);
        std::string key;
        // The category property is looked up by its value, the others by their name: a category of
        // "Bike" leads to a section "bike", while a property called "Glow" leads to a section
        // "Glow" whatever its value is.
        if (properties->GetHashByIndex(p) == categoryKey) {
          // A category of another type than text counts as absent.
          if (!value.IsString()) continue;
          key = value.GetString().c_str();
        } else {
          if (!name) continue;
          key = name;
        }
        if (DistributeByKey(object, key.c_str())) placed = true;
      }
    }
    // Either bit of the mask is enough, so flags of 0x20 pass. A hit counts as placement and keeps
    // the object out of the no-flag section.
    if (object->GetFlags() & 0x60u)
      if (DistributeByKey(object, "ShadowCast")) placed = true;
    // Particle systems stop here whether or not a "Particle" section exists, so they do not reach
    // the no-flag section.
    if (object->GetClassId() == ORV::ClassId::CParticleSystem) {
      DistributeByKey(object, "Particle");
      continue;
    }
    if (placed) continue;
    CWorldRenderSection* noFlag = GetNoFlagSection();
    const unsigned id = object->GetClassId();
    // Bones, null objects and these two light classes are passed over without being counted.
    // Objects the section already holds are skipped too, so a repeated transfer does not report
    // them again.
    if (!noFlag || id == ORV::ClassId::CBone || id == ORV::ClassId::CNullObject || id == ORV::ClassId::CAmbientLight ||
        id == ORV::ClassId::CDirectionalLight || noFlag->GetObjects().Contains(object))
      continue;
    noFlag->AddObjects(object);
    // Counting goes on after the names stop: ten such objects give eight names, then ", ...", and
    // the reported count is 10.
    if (++unsorted <= kUnsortedNamesTold) {
      if (!unsortedNames.empty()) unsortedNames += ", ";
      unsortedNames += object->DebugGetName().c_str();
    }
  }
  if (unsorted > kUnsortedNamesTold) unsortedNames += ", ...";
  if (unsorted) ORV::Report("NoFlagRS: %u objects without a section: %s\n", unsorted, unsortedNames.c_str());
  // The sections may hold new objects now, so each scene's visibility is marked out of date.
  for (auto& entry : m_oSceneMap) entry.second->SetVisibilityDirty();
}

// True means only that the command was queued. The table changes when the command runs, and an
// object that already has a reflection keeps it.
bool Base3dWorld::AddDynamicReflection(ORV::CObject3d* object, const IDynamicReflection* reflection) {
  if (!object || !reflection) return false;
  return PushNewCommand<AddDynamicReflectionCmd>(m_pThread, CRenderLibThread::MODE_ONCE, this, object, reflection);
}

bool Base3dWorld::RemoveDynamicReflection(const IDynamicReflection* reflection) {
  if (!reflection) return false;
  return PushNewCommand<RemoveDynamicReflectionCmd>(m_pThread, CRenderLibThread::MODE_ONCE, this, reflection);
}

// Binary search, which relies on m_oReflections being sorted by object address. It stops at the
// first entry not below the object, which may belong to another one, hence the equality test
// before the reflection is returned.
const IDynamicReflection* Base3dWorld::GetDynamicReflection(const ORV::CObject3d* object) const {
  auto at = std::lower_bound(m_oReflections.begin(), m_oReflections.end(), object,
                             [](const ReflectionEntry& e, const ORV::CObject3d* o) { return e.object < o; });
  return at != m_oReflections.end() && at->object == object ? at->reflection : nullptr;
}

// Touches only sections with dynamic reflection that contain the object; the others do not depend
// on the table.
void Base3dWorld::MarkReflectionSections(const ORV::CObject3d* object) {
  for (auto& entry : m_oSections) {
    CWorldRenderSection* section = entry.second;
    if (section->GetReflection() == CWorldRenderSection::REFLECTION_DYNAMIC && section->GetObjects().Contains(object))
      section->MarkObjectsChanged();
  }
}

void Base3dWorld::ExecuteAddReflection(ORV::CObject3d* object, const IDynamicReflection* reflection) {
  auto at = std::lower_bound(m_oReflections.begin(), m_oReflections.end(), object,
                             [](const ReflectionEntry& e, const ORV::CObject3d* o) { return e.object < o; });
  // The first reflection wins; another one can be set only after the old one is removed.
  if (at != m_oReflections.end() && at->object == object) return;
  // Inserting at the position the search found keeps the table sorted, which both binary searches
  // need.
  m_oReflections.insert(at, ReflectionEntry{object, reflection});
  MarkReflectionSections(object);
}

// The table is sorted by object, not by reflection, so the whole of it is scanned; one reflection
// may serve several objects, and all their entries go.
void Base3dWorld::ExecuteRemoveReflection(const IDynamicReflection* reflection) {
  for (size_t i = 0; i < m_oReflections.size();) {
    if (m_oReflections[i].reflection == reflection) {
      // Marking comes before the erase because the object is read from the entry about to vanish.
      MarkReflectionSections(m_oReflections[i].object);
      // The index stays put after an erase, as the next entry has moved into its place: if entries
      // 0 and 1 both match, erasing 0 brings the second match to 0. Erasing also keeps the order.
      m_oReflections.erase(m_oReflections.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

}  // namespace RenderLib
