/*
 * Gives a model meshes whose materials can be changed without touching other models that share the
 * originals. Replacements for all levels are made first, and the old levels are removed and
 * rebuilt only when every one exists. Each reference held during the rebuild is given back before
 * returning, on success and failure alike.
 */
#include "gamelib/vehicles/vehicle/OwnLodMaterials.h"

#include <utility>
#include <vector>

#include "engine/anim/Skeleton.h"
#include "engine/render/Material.h"
#include "engine/render/MaterialManager.h"
#include "engine/scene/AnimatedLODModel3d.h"
#include "engine/scene/LODModel3d.h"
#include "engine/scene/Mesh.h"
#include "engine/scene/MeshManager.h"
#include "orv/GrowableArray.h"

ORV::CMesh* OwnMesh(ORV::CMesh* mesh) {
  ORV::CMaterial* material = mesh ? mesh->GetMaterial() : nullptr;
  if (!material) return nullptr;
  ORV::CMesh* copy = ORV::CMeshManager::Create();
  ORV::CMaterial* own = ORV::CMaterialManager::Create(material->GetClassId());
  const bool ok = copy && own && mesh->Instance(*copy) && material->Copy(*own);
  if (ok) copy->AddMaterial(own);
  // The creation reference is dropped on both outcomes; after success the copied mesh is what
  // keeps the material alive.
  if (own) own->Release();
  if (!ok && copy) {
    copy->Release();
    copy = nullptr;
  }
  return copy;
}

bool ReplaceLodMeshes(ORV::CLODModel3d* model, const std::function<ORV::CMesh*(ORV::CMesh*)>& make) {
  if (!model) return false;
  const unsigned levels = model->GetNumLODs();
  std::vector<ORV::CGrowableArray<ORV::CMesh*>> meshes(levels);
  std::vector<float> ends(levels);
  bool ok = true;
  for (unsigned l = 0; l < levels && ok; ++l) {
    ORV::CGrowableArray<ORV::CMesh*> shared;
    model->GetLODMeshes(l, shared);
    ends[l] = model->GetLODEndDistance(l);
    for (unsigned m = 0; m < shared.size() && ok; ++m) {
      ORV::CMesh* own = make(shared[m]);
      ok = own && meshes[l].push_back(own);
      // A mesh that did not enter the array would be missed by the release loop at the end, so it
      // is released here.
      if (!ok && own) own->Release();
    }
  }
  if (ok) {
    // A skinned model's levels lose their skeletons with the levels: they
    // are held across the rebuild and set again.
    auto* skinned = model->GetClassId() == ORV::ClassId::AnimatedLODModel3d
                        ? static_cast<ORV::AnimatedLODModel3d*>(model)
                        : nullptr;
    std::vector<std::pair<ORV::CSkeleton*, bool>> skins(levels, {nullptr, false});
    for (unsigned l = 0; skinned && l < levels; ++l) {
      skins[l] = {skinned->GetSkeleton(l), skinned->IsUsingLocalBone(l)};
      if (skins[l].first) skins[l].first->AddRef();
    }
    // Read while the old levels still exist, and set again once the new ones are in place.
    const unsigned active = model->GetActiveLOD();
    while (model->GetNumLODs()) model->RemoveLODLevel(model->GetNumLODs() - 1);
    // Ascending order gives each new level the index under which its end distance and skeleton
    // were saved.
    for (unsigned l = 0; l < levels; ++l) model->AddLODLevel(meshes[l], ends[l], false);
    model->SetActiveLOD(active);
    for (unsigned l = 0; l < levels; ++l) {
      if (!skins[l].first) continue;
      skinned->SetSkeleton(l, skins[l].first, skins[l].second);
      skins[l].first->Release();
    }
  }
  // The model holds its own references now.
  for (auto& level : meshes)
    for (unsigned m = 0; m < level.size(); ++m) level[m]->Release();
  return ok;
}

bool OwnLodMaterials(ORV::CLODModel3d* model) { return ReplaceLodMeshes(model, &OwnMesh); }
