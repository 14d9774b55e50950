/*
 * Ties one named model of a scene, and the tree of models below it, to objects of a world. Names,
 * overrides and visibility are stored first; Attach then finds the world object by the hash of its
 * name, loading the model file if needed, and Place moves it and applies the stored textures. Both
 * run down the tree, parent before child. Each node holds a reference to its world object and
 * placement, owns its children, and keeps the handles of loaded files until it is destroyed.
 */
#include "gamelib/scene/CKD_SceneStaticObject.h"

#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "engine/scene/Mesh.h"
#include "engine/scene/Object3d.h"
#include "engine/scene/World.h"
#include "gamelib/renderlib/MaterialTextures.h"
#include "gamelib/scene/CRaceResourceHelper.h"
#include "orv/Hash.h"

namespace {

bool SceneNamesEqual(const char* a, const char* b) {
  for (;; ++a, ++b) {
    // Folds ASCII letters only. A shorter name mismatches at its terminator, as "ab" does against
    // "abc", so neither string is read past its end.
    char x = *a, y = *b;
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
    if (!x) return true;
  }
}

// The first object with the hash wins, and class id 0 accepts any class. The pointer carries no
// new reference; whoever keeps it adds one.
ORV::CObject3d* SceneFindObject(ORV::CWorld* world, const char* name, uint32_t classId = 0) {
  if (!world || !name) return nullptr;
  const uint64_t hash = ORV::Hash64(name);
  const ORV::CObjects3dManager& objects = world->GetObjects3dManager();
  for (unsigned i = 0; i < objects.GetSize(); ++i) {
    ORV::CObject3d* o = objects.GetAt(i);
    if (o && o->GetId().GetNameHash() == hash && (classId == 0 || o->GetClassId() == classId)) return o;
  }
  return nullptr;
}

const ORV::ITexture* SceneFindTexture(ORV::CWorld* world, const std::string& name) {
  if (name.empty()) return nullptr;
  const uint64_t hash = ORV::Hash64(name.c_str());
  const ORV::CTextureManager& textures = world->GetTextureManager();
  for (unsigned i = 0; i < textures.GetSize(); ++i)
    if (textures.GetAt(i) && textures.GetAt(i)->GetId().GetNameHash() == hash) return textures.GetAt(i);
  return nullptr;
}

}  // namespace

CKD_SceneStaticObject::CKD_SceneStaticObject() = default;

CKD_SceneStaticObject::~CKD_SceneStaticObject() {
  // Children go first: each takes its world object off the parent's, which must still be held at
  // that point.
  for (CKD_SceneStaticObject* c : m_children) delete c;
  m_children.clear();
  if (m_object) {
    if (m_parent && m_parent->m_object && m_object->GetParent() == m_parent->m_object)
      m_parent->m_object->RemoveChildInPosition(m_object);
    m_object->Release();
    m_object = nullptr;
  }
  SetPlacement(nullptr);
  // Files are given back last, after the references to objects that may have come from them.
  if (!m_loadedFiles.empty()) Resources().ReleaseLoadedFiles(m_loadedFiles);
}

void CKD_SceneStaticObject::SetResources(CRaceResourceHelper* resources) {
  m_pResources = resources;
  for (CKD_SceneStaticObject* c : m_children) c->SetResources(resources);
}

CRaceResourceHelper& CKD_SceneStaticObject::Resources() const {
  return m_pResources ? *m_pResources : CRaceResourceHelper::GetInstance();
}

void CKD_SceneStaticObject::SetName(const char* name) {
  if (name) m_name = name;
}
// The flag tells a given name, even an empty one, from none at all. Null leaves an earlier name in
// force.
void CKD_SceneStaticObject::SetPhysicalName(const char* name) {
  if (name) m_physicalName = name, m_hasPhysical = true;
}
void CKD_SceneStaticObject::SetModelPosition(const char* name) {
  if (name) m_modelPosition = name, m_hasPosition = true;
}
void CKD_SceneStaticObject::SetFileName(const char* name) {
  if (name) m_fileName = name, m_hasFile = true;
}

CKD_SceneStaticObject* CKD_SceneStaticObject::FindByName(const char* name) {
  if (!name) return nullptr;
  if (SceneNamesEqual(m_name.c_str(), name)) return this;
  for (CKD_SceneStaticObject* c : m_children)
    if (CKD_SceneStaticObject* hit = c->FindByName(name)) return hit;
  return nullptr;
}

// Takes ownership: the child must not be on another object's list, or both would delete it. World
// objects are linked only if the child's has no parent yet.
void CKD_SceneStaticObject::AddChild(CKD_SceneStaticObject* child) {
  if (!child || child->m_parent == this || child == this) return;
  child->m_parent = this;
  if (m_object && child->m_object && !child->m_object->GetParent()) m_object->AddChildInPosition(child->m_object);
  child->SetResources(m_pResources);
  m_children.push_back(child);
}

void CKD_SceneStaticObject::AddMaterialOverride(const char* material, const char* defaultTexture,
                                                const char* normalTexture, const char* maskTexture, uint32_t rows,
                                                uint32_t columns) {
  if (!material && !defaultTexture && !normalTexture && !maskTexture && rows == 0 && columns == 0) return;
  SMaterialOverride o;
  o.material = material ? material : "";
  o.defaultTexture = defaultTexture ? defaultTexture : "";
  o.normalTexture = normalTexture ? normalTexture : "";
  o.maskTexture = maskTexture ? maskTexture : "";
  o.rows = rows;
  o.columns = columns;
  m_overrides.push_back(o);
}

void CKD_SceneStaticObject::SetVisible(bool visible, bool recursive) {
  m_visible = visible;
  // Before Attach the setting is just stored; Attach applies it once an object is bound.
  if (m_object) ApplyVisibility();
  if (recursive)
    for (CKD_SceneStaticObject* c : m_children) c->SetVisible(visible, true);
}

bool CKD_SceneStaticObject::ApplyVisibility() {
  if (!m_object) return false;
  if (m_visible)
    m_object->SetFlags(0, ~ORV::CObject3d::FLAG_HIDDEN);
  else
    m_object->SetFlags(ORV::CObject3d::FLAG_HIDDEN, ~0u);
  return true;
}

bool CKD_SceneStaticObject::LoadFileIntoWorld(const char* fileName, ORV::CWorld* world, bool texturesOnly) {
  if (!fileName || !world) return false;
  const int32_t handle =
      texturesOnly ? Resources().LoadTextureFile(fileName, world) : Resources().LoadModelFile(fileName, world);
  // Zero is the failure value. Other handles are kept through Detach and handed back by the
  // destructor.
  if (!handle) return false;
  m_loadedFiles.push_back(handle);
  return true;
}

bool CKD_SceneStaticObject::Attach(ORV::CWorld* world) {
  if (!world) return false;
  // An object already bound is kept, so a second Attach neither searches again nor adds a
  // reference.
  if (m_hasPhysical && !m_object) {
    if (ORV::CObject3d* found = SceneFindObject(world, m_physicalName.c_str())) {
      found->AddRef();
      m_object = found;
      if (m_parent && m_parent->m_object && !found->GetParent()) m_parent->m_object->AddChildInPosition(found);
    } else if (m_hasFile && LoadFileIntoWorld(m_fileName.c_str(), world, false)) {
      if ((found = SceneFindObject(world, m_physicalName.c_str()))) {
        found->AddRef();
        m_object = found;
      }
    }
  }
  // Children come after this object is bound, as they link to its world object. Their results are
  // dropped: the return value speaks for this object alone.
  for (CKD_SceneStaticObject* c : m_children) c->Attach(world);
  return ApplyVisibility();
}

void CKD_SceneStaticObject::Detach() {
  if (m_object) m_object->Release();
  m_object = nullptr;
  for (CKD_SceneStaticObject* c : m_children) c->Detach();
}

void CKD_SceneStaticObject::SetPlacement(ORV::CObject3d* placement) {
  // Adding before releasing keeps the object alive when the same placement is set again.
  if (placement) placement->AddRef();
  if (m_placement) m_placement->Release();
  m_placement = placement;
}

bool CKD_SceneStaticObject::Place(ORV::CWorld* world) {
  if (!world) return false;
  bool placed = false;
  if (m_placement) {
    if (m_object) {
      m_object->GetLocalMatrixForEdit() = m_placement->GetLocalMatrix();
      m_object->NotifyMatrixChanged();
    }
    // A drawn placement is used once, so the next Place without a new one goes by the named
    // position.
    SetPlacement(nullptr);
    placed = true;
  } else if (m_hasPosition) {
    // Limited to null objects, so that a model of the same name is not taken for the spot.
    ORV::CObject3d* spot = SceneFindObject(world, m_modelPosition.c_str(), ORV::ClassId::CNullObject);
    if (spot && m_object) {
      m_object->GetLocalMatrixForEdit() = spot->GetWorldMatrix();
      m_object->NotifyMatrixChanged();
      placed = true;
    }
  }
  for (const SMaterialOverride& o : m_overrides) {
    const ORV::ITexture* base = SceneFindTexture(world, o.defaultTexture);
    // The default texture is required: if the world lacks it, the whole override is skipped.
    if (!base) continue;
    const ORV::ITexture* normal = SceneFindTexture(world, o.normalTexture);
    const ORV::ITexture* mask = SceneFindTexture(world, o.maskTexture);
    // Normal and mask go together: with a normal texture found but no mask, both are dropped and
    // the default texture is applied alone.
    if (!normal || !mask) normal = mask = nullptr;
    ApplyMaterialOverride(o.material.c_str(), base, normal, mask);
  }
  for (CKD_SceneStaticObject* c : m_children) c->Place(world);
  return placed;
}

bool CKD_SceneStaticObject::ApplyMaterialOverride(const char* material, const ORV::ITexture* defaultTexture,
                                                  const ORV::ITexture* normalTexture,
                                                  const ORV::ITexture* maskTexture) {
  if (!material || !defaultTexture || !m_object) return false;
  RenderLib::SetTreeMaterialTextures(m_object, defaultTexture, normalTexture, maskTexture, material);
  return true;
}
