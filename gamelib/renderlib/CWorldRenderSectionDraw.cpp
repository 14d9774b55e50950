// The two drawing routines of a render section: its render list item by
// item with each mesh's own effect material, or with the section's
// low-resolution material in place of every mesh's. Parameter-block
// materials are begun and ended only when the effect or technique changes
// (the list arrives sorted so that equal ones are adjacent); between equal
// ones only the parameters are sent. The engine's fixed-layout effect
// materials are begun and ended around each item's draw, as the mesh
// would draw itself, but in the list's order: sorted, the copies of one
// material across many objects draw together. Items whose objects draw
// themselves come last.
#include "engine/render/EffectWrapper.h"
#include "engine/render/IndexBuffer.h"
#include "engine/render/NGEffectMaterial.h"
#include "engine/scene/AnimatedLODModel3d.h"
#include "engine/scene/AnimatedModel3d.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Mesh.h"
#include "gamelib/renderlib/CWorldRenderSection.h"
#include "orv/ClassIds.h"

namespace RenderLib {

namespace {

ORV::CMaterial* DrawEffectMaterial(const RenderItem& item) {
  // A mesh whose material has no effect counts as having none. A non-null answer also proves that
  // item.mesh is not null, which SetItemGeometry relies on.
  ORV::CMaterial* material = item.mesh ? item.mesh->GetMaterial() : nullptr;
  return material && material->GetEffect() ? material : nullptr;
}

// The skin palette of a skinned item's owner, compiled first when the
// owner compiles at render time.
ORV::CGrowableArray<ORV::GMatrix>* DrawSkinPalette(const RenderItem& item) {
  // Null is a valid answer and is passed on to the device, so an unskinned item does not keep the
  // palette of the item before it.
  if (!item.skinned || !item.object) return nullptr;
  const unsigned id = item.object->GetClassId();
  if (id == ORV::ClassId::CAnimatedModel3d) {
    auto* model = static_cast<ORV::CAnimatedModel3d*>(item.object);
    auto& palette = const_cast<ORV::CGrowableArray<ORV::GMatrix>&>(model->GetSkinMatrixPalette());
    // The const is cast away because the palette is compiled in place, in the model's own array.
    if (model->IsSkinPaletteCompiledAtRenderPass()) model->CompileSkinMatrixPalette(&palette);
    return &palette;
  }
  if (id == ORV::ClassId::AnimatedLODModel3d) {
    auto* model = static_cast<ORV::AnimatedLODModel3d*>(item.object);
    auto& palette = const_cast<ORV::CGrowableArray<ORV::GMatrix>&>(model->GetSkinMatrixPalette());
    // The LOD model compiles for its active level, so that level must be settled before the list
    // is drawn.
    if (model->IsSkinPaletteCompiledAtRenderPass()) model->CompileSkinMatrixPalette(model->GetActiveLOD(), &palette);
    return &palette;
  }
  return nullptr;
}

void DrawPrimitive(ORV::CRenderDevice* device, const ORV::CMesh* mesh) {
  // Takes its ranges from the mesh but its buffers from the device, so SetItemGeometry must have
  // run for this mesh.
  device->DrawIndexedPrimitive(mesh->GetPrimitiveType(), 0, 0, mesh->GetNumVertices(), 0, mesh->GetNumPrimitives());
}

// Draws the mesh once per pass of the begun material (pass 0 begun), with
// the cull mode turned round for mirrored views.
void DrawAllPasses(ORV::CRenderDevice* device, ORV::CRenderDeviceStateContext& states, ORV::NGEffectMaterial* material,
                   const ORV::CMesh* mesh, int passes, bool invert) {
  if (invert) {
    // The mode comes from the material handed in. For the low-resolution material that is the
    // item's own mode, which copyInto has put there.
    const int32_t mode = CWorldRenderSection::InvertCullMode(material->GetCullMode(0));
    states.SetRenderState(ORV::RS_CULLMODE, reinterpret_cast<void*>(static_cast<uintptr_t>(mode)), 0);
  }
  DrawPrimitive(device, mesh);
  // The last pass is left open for the caller to end. With 3 passes the order is draw, end, begin
  // 1, draw, end, begin 2, draw; with 1 the loop does nothing.
  for (int p = 1; p < passes; ++p) {
    material->EndPass();
    material->BeginPass(static_cast<unsigned>(p), states);
    DrawPrimitive(device, mesh);
  }
}

// Draws the mesh through a material of its own protocol (begun, each pass,
// ended), the cull mode turned round for mirrored views.
void DrawOwnMaterial(ORV::CRenderDevice* device, ORV::CRenderDeviceStateContext& states, ORV::CMaterial* material,
                     const ORV::CMesh* mesh, bool invert) {
  // Unlike DrawAllPasses this closes all that it opens, so no other material may be open when it
  // is called.
  const int passes = material->BeginMaterial(states);
  for (int p = 0; p < passes; ++p) {
    material->BeginPass(static_cast<unsigned>(p), states);
    // Comes after BeginPass, so the turned mode is the last one set before the draw, and is
    // repeated for each pass.
    if (invert) {
      const int32_t mode = CWorldRenderSection::InvertCullMode(material->GetCullMode(0));
      states.SetRenderState(ORV::RS_CULLMODE, reinterpret_cast<void*>(static_cast<uintptr_t>(mode)), 0);
    }
    DrawPrimitive(device, mesh);
    material->EndPass();
  }
  material->EndMaterial(states);
}

}  // namespace

void CWorldRenderSection::SetItemView(ORV::CRenderDevice* device, const RenderItem& item, const ORV::GMatrix& saved,
                                      const ORV::GMatrix*& current, ORV::GMatrix& scratch) {
  // A dynamic reflection takes precedence over a precomputed one; with neither, the item is drawn
  // with the saved view.
  const ORV::GMatrix* reflection = item.dynamicReflection ? &item.dynamicReflection->ReadMatrix()
                                                          : item.precomputedReflection;
  const ORV::GMatrix* wanted = reflection ? reflection : &saved;
  // Matrices are compared by address. Callers start with current at &saved, so a list without
  // mirrored items never sets the view, and neighbours sharing one matrix set it once.
  if (wanted == current) return;
  current = wanted;
  if (wanted == &saved) {
    device->SetTransform(ORV::TRANSFORM_VIEW, saved);
  } else {
    // Multiplied with the saved view and not the device's present one, so that reflections of
    // successive items do not pile up.
    scratch = *reflection * saved;
    device->SetTransform(ORV::TRANSFORM_VIEW, scratch);
  }
}

void CWorldRenderSection::SetItemGeometry(ORV::CRenderDevice* device, const RenderItem& item) {
  ORV::CMesh* mesh = item.mesh;
  unsigned instances = 1;
  // An instanced mesh's index buffer may hold its indices several times over: 3600 in the buffer
  // and 36 in the mesh give 100 copies. The test on GetNumIndices guards the division, and a
  // quotient of 0 is passed on as 1.
  if (mesh->GetInstanceBuffer() && mesh->GetIndexBuffer() && mesh->GetNumIndices())
    instances = mesh->GetIndexBuffer()->GetNumIndices() / mesh->GetNumIndices();
  if (item.world) device->SetTransform(ORV::TRANSFORM_WORLD, *item.world);
  device->SetVertexBuffers(mesh->GetVertexBuffers());
  device->SetInstanceBuffer(mesh->GetInstanceBuffer(), mesh->GetInstanceBufferOffset(), mesh->GetNumInstances(),
                            instances ? instances : 1);
  device->SetIndexBuffer(mesh->GetIndexBuffer());
  device->SetVertexDeclaration(mesh->GetVertexDeclaration());
  device->SetSkinMatrixPalette(DrawSkinPalette(item));
}

ORV::CMaterial* CWorldRenderSection::PrepareDrawItem(ORV::CRenderDevice* device, const RenderItem& item,
                                                    const ORV::GMatrix& saved, const ORV::GMatrix*& current,
                                                    ORV::GMatrix& scratch, bool& objectItems) {
  if (!item.visible) return nullptr;
  // Only a visible item raises objectItems, and nothing here lowers it, so the caller makes the
  // second walk over the list only when there is something to draw in it.
  if (item.drawnByObject) {
    objectItems = true;
    return nullptr;
  }
  ORV::CMaterial* material = DrawEffectMaterial(item);
  if (!material) return nullptr;
  // View and world are set before the caller sends material parameters, since matrix parameters
  // depend on both.
  SetItemView(device, item, saved, current, scratch);
  SetItemGeometry(device, item);
  return material;
}

void CWorldRenderSection::DrawObjectItems(const RenderList& list, const ORV::CCamera* camera) {
  ORV::CRenderDevice* device = m_oStateContext.GetRenderDevice();
  // The view is read from the device here, so the caller must have put back the unmirrored one
  // first. Without a device the objects are still rendered, but no view is set.
  const ORV::GMatrix saved = device ? device->GetTransform(ORV::TRANSFORM_VIEW) : ORV::GMatrix(ORV::IdentityFlag);
  const ORV::GMatrix* current = &saved;
  ORV::GMatrix scratch;
  const bool invert = CullInverted();
  for (const RenderItem* item : list) {
    if (!item->visible || !item->drawnByObject || !item->object) continue;
    if (device) SetItemView(device, *item, saved, current, scratch);
    m_oSavedCullModes.clear();
    const ORV::CGrowableArray<ORV::CMesh*>* meshes = item->object->GetMeshArray();
    if (invert) {
      int32_t none = ORV::CULL_NONE;
      m_oStateContext.SetRenderState(ORV::RS_CULLMODE, reinterpret_cast<void*>(static_cast<uintptr_t>(none)), 0);
      // The object runs its own passes, so the cull mode cannot be set between them as in
      // DrawAllPasses; it is changed in the materials for the length of the Render call.
      for (unsigned m = 0; meshes && m < meshes->size(); ++m)
        if (ORV::CMaterial* material = (*meshes)[m]->GetMaterial()) {
          m_oSavedCullModes.push_back(material->GetCullMode(0));
          material->SetCullMode(static_cast<ORV::eCullMode>(InvertCullMode(material->GetCullMode(0))), 0);
        }
    }
    item->object->Render(m_oStateContext, camera, 0);
    if (invert) {
      size_t k = 0;
      // Walks the meshes in the same order as the saving loop and skips the same ones, so the nth
      // saved mode goes to the nth material.
      for (unsigned m = 0; meshes && m < meshes->size(); ++m)
        if (ORV::CMaterial* material = (*meshes)[m]->GetMaterial())
          if (k < m_oSavedCullModes.size()) material->SetCullMode(static_cast<ORV::eCullMode>(m_oSavedCullModes[k++]), 0);
    }
    m_oSavedCullModes.clear();
  }
  if (device && current != &saved) device->SetTransform(ORV::TRANSFORM_VIEW, saved);
}

// No device or an empty list is not an error and gives 1 as well. The caller's view is in place
// again on return.
int32_t CWorldRenderSection::DrawRenderList(const RenderList& list, ORV::CRenderDevice* device,
                                            const ORV::CCamera* camera) {
  if (!device || list.empty()) return 1;
  const ORV::GMatrix saved = device->GetTransform(ORV::TRANSFORM_VIEW);
  const ORV::GMatrix* current = &saved;
  ORV::GMatrix scratch;
  ORV::NGEffectMaterial* previous = nullptr;
  // The material whose begin began the effect: the one to end it, also
  // when others of the same effect and technique drew after it.
  ORV::NGEffectMaterial* opener = nullptr;
  const ORV::EffectWrapper* previousEffect = nullptr;
  uintptr_t previousTechnique = 0;
  bool begun = false;
  bool objectItems = false;
  const bool invert = CullInverted();
  // For materials A, A, B of one effect and technique and then C of another, A is begun once, the
  // second A sends only matrices and B all its parameters. At C, A as the opener is ended and C
  // begun.
  for (const RenderItem* item : list) {
    ORV::CMaterial* drawn = PrepareDrawItem(device, *item, saved, current, scratch, objectItems);
    if (!drawn) continue;
    auto* material = dynamic_cast<ORV::NGEffectMaterial*>(drawn);
    if (!material) {
      // An open material has to be closed before another begins. The reset that follows makes the
      // next parameter-block item begin afresh, even with the same effect as before.
      if (begun && opener) {
        opener->EndPass();
        opener->EndMaterial(m_oStateContext);
      }
      begun = false;
      previous = nullptr;
      previousEffect = nullptr;
      previousTechnique = 0;
      DrawOwnMaterial(device, m_oStateContext, drawn, item->mesh, invert);
      continue;
    }
    ORV::EffectWrapper* effect = material->GetEffect();
    const uintptr_t technique = material->GetSelectedTechniqueHandle();
    int passes = 1;
    if (begun && effect == previousEffect && technique == previousTechnique) {
      // The same material again has its other parameters in the effect already, so only what
      // differs per item is sent: the matrices and, for instanced items, the instance data.
      if (material == previous) {
        if (item->instanced) material->UpdateInstanceParameters(m_oStateContext);
        material->UpdateMatrixParameters(m_oStateContext);
      } else {
        material->UpdateParameters(m_oStateContext);
      }
      // The pass is already open here, so changed parameters need an explicit commit to reach the
      // draw. On the other branch BeginPass comes after them and does this.
      if (effect && effect->IsChanged()) {
        effect->ClearChanged();
        effect->CommitChanges();
      }
    } else {
      if (begun && opener) {
        opener->EndPass();
        opener->EndMaterial(m_oStateContext);
      }
      passes = material->BeginMaterial(m_oStateContext);
      opener = material;
      material->BeginPass(0, m_oStateContext);
      begun = true;
    }
    DrawAllPasses(device, m_oStateContext, material, item->mesh, passes, invert);
    previous = material;
    previousEffect = effect;
    previousTechnique = technique;
    // DrawAllPasses left the last pass open, so the next item cannot carry on in pass 0. A null
    // previousEffect matches no prepared material, as each has an effect, while begun stays true
    // so that the opener is still ended.
    if (passes > 1) {
      // The next item begins its material afresh, and the state context
      // sends depth test and blending again.
      previousEffect = nullptr;
      previousTechnique = 0;
      uintptr_t off = 0, on = 1;
      m_oStateContext.SetRenderState(ORV::RS_ZENABLE, reinterpret_cast<void*>(off), 0);
      m_oStateContext.SetRenderState(ORV::RS_ZENABLE, reinterpret_cast<void*>(on), 0);
      m_oStateContext.SetRenderState(ORV::RS_ALPHABLENDENABLE, reinterpret_cast<void*>(off), 0);
      m_oStateContext.SetRenderState(ORV::RS_ALPHABLENDENABLE, reinterpret_cast<void*>(on), 0);
    }
  }
  if (begun && opener) {
    opener->EndPass();
    opener->EndMaterial(m_oStateContext);
  }
  // Must come before DrawObjectItems, which takes the device's view as its base; a mirrored view
  // left here would be mirrored again.
  if (current != &saved) device->SetTransform(ORV::TRANSFORM_VIEW, saved);
  if (objectItems) DrawObjectItems(list, camera);
  return 1;
}

int32_t CWorldRenderSection::DrawRenderListLowRes(const RenderList& list, ORV::CRenderDevice* device,
                                                  const ORV::CCamera* camera) {
  auto* low = dynamic_cast<ORV::NGEffectMaterial*>(m_pLowResMaterial);
  // Falls back to the items' own materials when no low-resolution material is set, or when it is
  // not a parameter-block one with an effect.
  if (!low || !low->GetEffect()) return DrawRenderList(list, device, camera);
  if (!device || list.empty()) return 1;
  ORV::EffectWrapper* lowEffect = low->GetEffect();
  const ORV::HwHandle wvpT = lowEffect->GetParamIndexByName("g_mWorldViewProjT");
  const ORV::GMatrix saved = device->GetTransform(ORV::TRANSFORM_VIEW);
  const ORV::GMatrix* current = &saved;
  ORV::GMatrix scratch;
  const ORV::CMaterial* previous = nullptr;
  const ORV::EffectWrapper* previousEffect = nullptr;
  uintptr_t previousTechnique = 0;
  bool previousSkinned = false;
  bool first = true;
  bool drawn = false;
  bool objectItems = false;
  const bool invert = CullInverted();
  // Reads the device's combined transform, so it may run only after PrepareDrawItem has set the
  // item's view and world. It does nothing for unskinned items or when the effect lacks the
  // parameter.
  auto setMatrix = [&](bool skinned) {
    if (!skinned || !wvpT) return;
    lowEffect->SetMatrixParam(wvpT, device->GetTransform(ORV::TRANSFORM_WORLDVIEWPROJ).GetTransposed());
  };
  // Only the cull mode, two colours and the first texture are taken from the item's material;
  // everything else comes from the low-resolution one, which keeps the values of the last item.
  auto copyInto = [&](ORV::CMaterial* d) {
    low->SetCullMode(d->GetCullMode(0), 0);
    low->SetAmbient(d->GetAmbient(0), 0);
    low->SetDiffuse(d->GetDiffuse(0), 0);
    low->SetTexture(d->GetTexture(0), 0);
  };
  int passes = 1;
  for (const RenderItem* item : list) {
    ORV::CMaterial* material = PrepareDrawItem(device, *item, saved, current, scratch, objectItems);
    if (!material) continue;
    if (!dynamic_cast<ORV::NGEffectMaterial*>(material)) {
      // A fixed-layout effect material draws as its own, as its object drew
      // it before such items joined the list.
      if (drawn) {
        low->EndPass();
        low->EndMaterial(m_oStateContext);
      }
      drawn = false;
      // The previous values need no reset, because they are compared only while first is false.
      first = true;
      DrawOwnMaterial(device, m_oStateContext, material, item->mesh, invert);
      continue;
    }
    // Effect and technique are those of the item's own material and serve only for comparison; the
    // drawing goes through lowEffect.
    const ORV::EffectWrapper* effect = material->GetEffect();
    const uintptr_t technique = material->GetDrawTechnique();
    const bool skinned = item->skinned != 0;
    if (!first && effect == previousEffect && technique == previousTechnique && skinned == previousSkinned) {
      setMatrix(skinned);
      if (material == previous) {
        if (item->instanced) low->UpdateInstanceParameters(m_oStateContext);
        low->UpdateMatrixParameters(m_oStateContext);
      } else {
        copyInto(material);
        low->UpdateParameters(m_oStateContext);
      }
      if (lowEffect->IsChanged()) {
        lowEffect->ClearChanged();
        lowEffect->CommitChanges();
      }
    } else {
      // Only a change between skinned and unskinned needs another technique, and so a new begin.
      // Unskinned M1, unskinned M2 with another effect, then skinned M3: M1 begins Generic, M2
      // only sends its parameters into the open pass, and M3 ends it and begins Skinned.
      const bool skinChanged = !first && skinned != previousSkinned;
      if (skinChanged) {
        low->EndPass();
        low->EndMaterial(m_oStateContext);
      }
      // Copied before BeginMaterial or UpdateParameters, so that either one sends this item's
      // values.
      copyInto(material);
      if (first || skinChanged) {
        low->SelectTechniqueByName(skinned ? "Skinned" : "Generic");
        passes = low->BeginMaterial(m_oStateContext);
        // Set between BeginMaterial and BeginPass, so the pass starts with the matrix and no
        // separate commit is needed.
        setMatrix(skinned);
        low->BeginPass(0, m_oStateContext);
      } else {
        setMatrix(skinned);
        low->UpdateParameters(m_oStateContext);
        if (lowEffect->IsChanged()) {
          lowEffect->ClearChanged();
          lowEffect->CommitChanges();
        }
      }
    }
    DrawAllPasses(device, m_oStateContext, low, item->mesh, passes, invert);
    // drawn tells that the low-resolution material is open and must be ended; first tells that the
    // next item has to begin it. After each item one is the reverse of the other.
    drawn = true;
    first = false;
    previous = material;
    previousEffect = effect;
    previousTechnique = technique;
    previousSkinned = skinned;
  }
  if (drawn) {
    low->EndPass();
    low->EndMaterial(m_oStateContext);
  }
  // As in DrawRenderList, the view goes back before the objects draw themselves; they use their
  // own materials and not the low-resolution one.
  if (current != &saved) device->SetTransform(ORV::TRANSFORM_VIEW, saved);
  if (objectItems) DrawObjectItems(list, camera);
  return 1;
}

}  // namespace RenderLib
