/*
 * Looks up scene objects and materials by the 64-bit hash of their names, walks object trees to
 * hide, show or collect their members, and loads effect pictures. The manager lookups scan by
 * index and the tree walks recurse through GetChildren, both passing over null entries. Objects
 * are handed out as plain pointers with no reference added here, so a caller must not keep one
 * longer than its manager or tree does. LoadCarEffectPicture differs: its caller gets a reference
 * to release.
 */
#include "gamelib/racerender/worlds/RaceSharedOps.h"

#include <string>

#include "engine/render/MaterialManager.h"
#include "engine/render/Texture.h"
#include "engine/scene/Objects3dManager.h"
#include "orv/ClassIds.h"
#include "orv/Hash.h"

namespace RaceShared {

// The result is a plain difference, not normalised, so its length follows the sample spacing. With
// x values 0, 2 and 5, index 1 gives 5 - 2 = 3, and index 2, the last, looks back and gives 3 as
// well.
ORV::GVector3 CurveDirection(const ORV::GVector3* samples, size_t count, size_t index) {
  if (!samples || count < 2 || index >= count) return ORV::GVector3(0.0f, 0.0f, 1.0f);
  if (index + 1 < count) return samples[index + 1] - samples[index];
  return samples[index] - samples[index - 1];
}

ORV::CObject3d* FindObjectByKey(const ORV::CObjects3dManager& objects, uint64_t nameKey) {
  for (unsigned i = 0; i < objects.GetSize(); ++i)
    if (ORV::CObject3d* o = objects.GetAt(i); o && o->GetId().GetNameHash() == nameKey) return o;
  return nullptr;
}

ORV::CObject3d* FindObjectByClassAndKey(const ORV::CObjects3dManager& objects, uint32_t classId, uint64_t nameKey) {
  for (unsigned i = 0; i < objects.GetSize(); ++i)
    if (ORV::CObject3d* o = objects.GetAt(i); o && o->GetClassId() == classId && o->GetId().GetNameHash() == nameKey)
      return o;
  return nullptr;
}

// The root is tested only after every subtree has failed, so a matching descendant wins over a
// matching ancestor. A null child ends its own branch at the first test.
ORV::CObject3d* FindObjectInHierarchy(ORV::CObject3d* root, uint32_t classId, uint64_t nameKey) {
  if (!root) return nullptr;
  const auto& children = root->GetChildren();
  for (unsigned i = 0; i < children.size(); ++i)
    if (ORV::CObject3d* found = FindObjectInHierarchy(children[i], classId, nameKey)) return found;
  return root->GetClassId() == classId && root->GetId().GetNameHash() == nameKey ? root : nullptr;
}

int FindMaterialIndexByName(const ORV::CMaterialManager& materials, const char* name) {
  if (!name) return -1;
  const uint64_t key = ORV::Hash64(name);
  for (unsigned i = 0; i < materials.GetSize(); ++i)
    if (const ORV::CMaterial* m = materials.GetAt(i); m && m->GetId().GetNameHash() == key) return static_cast<int>(i);
  return -1;
}

ORV::ITexture* LoadCarEffectPicture(const char* file) {
  if (!file) return nullptr;
  ORV::ITexture* made = ORV::CTextureManager::Create(ORV::ClassId::CDX9Texture2d);
  // The class id is checked before the static_cast, so an object of another class is never used as
  // a 2-D texture; it still reaches the Release below through made.
  auto* texture =
      made && made->GetClassId() == ORV::ClassId::CDX9Texture2d ? static_cast<ORV::ITexture2d*>(made) : nullptr;
  const std::string path = std::string("Gfx\\CarEffects\\Pictures\\") + file;
  if (texture && texture->InitializeFromFile(ORV::TString<char>(path.c_str()), ORV::TString<char>(""), 0xFFFFFFFEu,
                                             ORV::TEXMEMPOOL_MANAGED, 0) == ORV::TEXRESULT_SUCCESS)
    return texture;
  if (made) made->Release();
  return nullptr;
}

namespace {
void RaceSetHidden(ORV::CObject3d& object, bool hidden) {
  if (hidden)
    object.SetFlags(ORV::CObject3d::FLAG_HIDDEN, ~0u);
  else
    object.SetFlags(0u, ~uint32_t(ORV::CObject3d::FLAG_HIDDEN));
  const auto& children = object.GetChildren();
  for (unsigned i = 0; i < children.size(); ++i)
    if (children[i]) RaceSetHidden(*children[i], hidden);
}
}  // namespace

void HideHierarchy(ORV::CObject3d& object) { RaceSetHidden(object, true); }
void ShowHierarchy(ORV::CObject3d& object) { RaceSetHidden(object, false); }

void CollectObjectsByName(ORV::CObject3d& object, std::vector<ORV::CObject3d*>& out, const char* name) {
  // The recursion passes the name on, not the key, so the hash is made again at each object. A
  // null name is hashed as an empty string.
  const uint64_t key = ORV::Hash64(name ? name : "");
  if (object.GetId().GetNameHash() == key) out.push_back(&object);
  const auto& children = object.GetChildren();
  for (unsigned i = 0; i < children.size(); ++i)
    if (children[i]) CollectObjectsByName(*children[i], out, name);
}

void CollectMarkedObjects(ORV::CObject3d& object, std::vector<ORV::CObject3d*>& out) {
  if (object.GetFlags() & 8u) out.push_back(&object);
  const auto& children = object.GetChildren();
  for (unsigned i = 0; i < children.size(); ++i)
    if (children[i]) CollectMarkedObjects(*children[i], out);
}

}  // namespace RaceShared
