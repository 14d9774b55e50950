/*
 * Swaps textures on the materials of a model or of a whole object tree. Two small walkers do the
 * visiting, one over a single object's meshes and one over an object and its descendants, and the
 * public functions pass them the test and the change to make. Materials are picked by the hash of
 * their own name or of their current diffuse texture's name.
 */
#include "gamelib/renderlib/MaterialTextures.h"

#include <vector>

#include "engine/render/INGMaterial.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "engine/scene/Mesh.h"
#include "engine/scene/Object3d.h"
#include "orv/Hash.h"

namespace RenderLib {

namespace {

template <class F>
void ForEachOwnMaterial(ORV::CObject3d* model, F&& f) {
  const ORV::CGrowableArray<ORV::CMesh*>* meshes = model ? model->GetMeshArray() : nullptr;
  if (!meshes) return;
  for (unsigned i = 0; i < meshes->size(); ++i)
    if (ORV::CMaterial* m = (*meshes)[i] ? (*meshes)[i]->GetMaterial() : nullptr) f(*m);
}

// Walks with an explicit stack instead of recursion. A node is handled before its children are
// pushed, and a null root visits nothing.
template <class F>
void ForEachInTree(ORV::CObject3d* root, F&& f) {
  std::vector<ORV::CObject3d*> stack;
  if (root) stack.push_back(root);
  while (!stack.empty()) {
    ORV::CObject3d* node = stack.back();
    stack.pop_back();
    f(node);
    for (unsigned i = 0; i < node->GetChildren().size(); ++i)
      if (node->GetChildren()[i]) stack.push_back(node->GetChildren()[i]);
  }
}

void SetSlot(ORV::INGMaterial& m, ORV::eMaterialResource slot, const ORV::ITexture* texture) {
  if (texture && m.HasResource(slot)) m.SetResource(slot, texture);
}

}  // namespace

void SetModelMaterialTextures(ORV::CObject3d* model, const ORV::ITexture* diffuse, const ORV::ITexture* normal,
                              const ORV::ITexture* specular, const char* material) {
  if (!model || !material) return;
  const uint64_t hash = ORV::Hash64(material);
  ForEachOwnMaterial(model, [&](ORV::CMaterial& m) {
    // Several meshes may carry a material of this name, so the walk goes on after a match.
    if (m.GetId().GetNameHash() != hash) return;
    if (auto* ng = dynamic_cast<ORV::INGMaterial*>(&m)) {
      SetSlot(*ng, ORV::MR_Pass0_Texture, diffuse);
      SetSlot(*ng, ORV::MR_NormalMapTexture, normal);
      SetSlot(*ng, ORV::MR_SpecularMapTexture, specular);
    } else if (diffuse) {
      m.SetTexture(diffuse, 0);
    }
  });
}

void SetTreeMaterialTextures(ORV::CObject3d* root, const ORV::ITexture* diffuse, const ORV::ITexture* normal,
                             const ORV::ITexture* specular, const char* material) {
  if (!material) return;
  ForEachInTree(root, [&](ORV::CObject3d* node) { SetModelMaterialTextures(node, diffuse, normal, specular, material); });
}

void ReplaceTreeTextureByName(ORV::CObject3d* root, const char* name, const ORV::ITexture* texture) {
  if (!name || !texture) return;
  const uint64_t hash = ORV::Hash64(name);
  ForEachInTree(root, [&](ORV::CObject3d* node) {
    ForEachOwnMaterial(node, [&](ORV::CMaterial& m) {
      // Slot 0 is the diffuse picture of every kind of material.
      const ORV::ITexture* diffuse = m.GetTexture(0);
      // Tests the texture in place now, so a material reached twice through two meshes is normally
      // changed once: after the first change its diffuse has the new texture's name.
      if (diffuse && diffuse->GetId().GetNameHash() == hash) m.SetTexture(texture, 0);
    });
  });
}

}  // namespace RenderLib
