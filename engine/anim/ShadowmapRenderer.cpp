/*
 * Turns a list of scene objects into sorted draw calls for one effect. Render first collects: each
 * object is resolved to its meshes, and each mesh becomes a caster filed by its flags. It then
 * sorts, draws and empties the sections that received casters. Initialize drops existing sections,
 * so they have to be added after it or from InitializeEffectHandles. m_apMeshes and
 * m_pCollectScissor are scratch state of the collecting step.
 */
#include "engine/anim/ShadowmapRenderer.h"

#include <algorithm>
#include <cstdint>

#include "engine/render/Dx9ResourceCache.h"
#include "engine/render/IndexBuffer.h"
#include "engine/render/Material.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/INGMaterial.h"
#include "engine/scene/AnimatedLODModel3d.h"
#include "engine/scene/AnimatedModel3d.h"
#include "engine/scene/Camera.h"
#include "engine/scene/InstancingLODModel3d.h"
#include "engine/scene/LODModel3d.h"
#include "engine/scene/Mesh.h"
#include "engine/scene/Object3d.h"
#include "orv/ClassIds.h"

namespace ORV {

namespace {

// Addresses are compared as integers because < on pointers to unrelated objects has no specified
// order.
uintptr_t ShadowCasterKey(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Consecutive draws should share their buffers: first vertex stream, index
// buffer, instancing, then the object, each compared as an identity.
bool ShadowCasterBefore(const CShadowmapRenderer::SShadowCaster& a, const CShadowmapRenderer::SShadowCaster& b) {
  const CMesh* ma = a.mesh;
  const CMesh* mb = b.mesh;
  const uintptr_t ka[4] = {ShadowCasterKey(ma->GetNumVertexBuffers() ? ma->GetVertexBuffer(0) : nullptr),
                           ShadowCasterKey(ma->GetIndexBuffer()), ShadowCasterKey(ma->GetInstanceBuffer()),
                           ShadowCasterKey(a.object)};
  const uintptr_t kb[4] = {ShadowCasterKey(mb->GetNumVertexBuffers() ? mb->GetVertexBuffer(0) : nullptr),
                           ShadowCasterKey(mb->GetIndexBuffer()), ShadowCasterKey(mb->GetInstanceBuffer()),
                           ShadowCasterKey(b.object)};
  return std::lexicographical_compare(ka, ka + 4, kb, kb + 4);
}

// Primitives of n indices (or vertices) for the engine's primitive types.
unsigned ShadowPrimitiveCount(eMeshPrimitiveType type, unsigned n) {
  // Each primitive takes m indices after k shared ones: 10 indices make (10 - 2) / 1 = 8 strip
  // triangles, or 10 / 3 = 3 list triangles with one index left over.
  unsigned m = 0, k = 0;
  switch (type) {
    case MESHPRIMITIVE_TRIANGLELIST: m = 3; break;
    case MESHPRIMITIVE_TRIANGLEFAN:
    case MESHPRIMITIVE_TRIANGLESTRIP: m = 1; k = 2; break;
    case MESHPRIMITIVE_LINELIST: m = 2; break;
    case MESHPRIMITIVE_LINESTRIP: m = 1; k = 1; break;
    default: return 0;  // the others have no device primitive
  }
  // The test n > k keeps the unsigned subtraction from wrapping when a strip is too short for one
  // primitive.
  return n > k ? (n - k) / m : 0;
}

template <class T>
void ShadowSetState(CRenderDeviceStateContext& context, T state, uint32_t value) {
  // The value itself travels in the pointer argument; it is not the address of a variable.
  context.SetRenderState(state, reinterpret_cast<void*>(static_cast<uintptr_t>(value)), sizeof value);
}

}  // namespace

CShadowmapRenderer::CShadowmapRenderer(const CShadowmapRenderer& other)
    : m_pEffect(other.m_pEffect), m_apMeshes(other.m_apMeshes), m_aSections(other.m_aSections) {}

CShadowmapRenderer& CShadowmapRenderer::operator=(const CShadowmapRenderer& other) {
  if (&other == this) return *this;
  m_pEffect = other.m_pEffect;
  m_apMeshes = other.m_apMeshes;
  m_aSections = other.m_aSections;
  return *this;
}

CShadowmapRenderer::~CShadowmapRenderer() { Uninitialize(); }

bool CShadowmapRenderer::Initialize(const TString<char>& effectFile) {
  Uninitialize();
  EffectWrapper* effect = nullptr;
  if (!EffectWrapper::CreateEffectFromFile(effectFile.c_str(), &effect, SInitEffectParams::DEFAULT) || !effect)
    return false;
  // The member has to be set before InitializeEffectHandles runs, because an override reaches the
  // effect through it.
  m_pEffect = effect;
  return InitializeEffectHandles();
}

void CShadowmapRenderer::Uninitialize() {
  if (m_pEffect) {
    if (CDX9ResourceCache* cache = CDX9ResourceCache::GetInstance()) cache->Remove(m_pEffect);
    m_pEffect = nullptr;
  }
  m_aSections.clear();
  m_apMeshes.clear();
}

// Linear search. The pointer goes into m_aSections, so it must not be kept across an insertion or
// a clear.
CShadowmapRenderer::SRenderSection* CShadowmapRenderer::Section(uint32_t id) {
  for (SRenderSection& s : m_aSections)
    if (s.id == id) return &s;
  return nullptr;
}

const CShadowmapRenderer::SRenderSection* CShadowmapRenderer::FindSection(uint32_t id) const {
  for (const SRenderSection& s : m_aSections)
    if (s.id == id) return &s;
  return nullptr;
}

void CShadowmapRenderer::AddRenderSection(uint32_t id, pl::gfx::FxHandle technique) {
  SRenderSection* section = Section(id);
  if (!section) {
    // Finds the first slot whose id is not smaller, which keeps the array ascending: 3 added to 0,
    // 2, 4 goes to position 2.
    unsigned at = 0;
    while (at < m_aSections.size() && m_aSections[at].id < id) ++at;
    SRenderSection fresh;
    fresh.technique = technique;
    fresh.id = id;
    if (!m_aSections.insert(m_aSections.begin() + at, fresh)) return;
    section = &m_aSections[at];
  }
  section->technique = technique;
  section->casters.reserve(kSectionCapacity);
}

bool CShadowmapRenderer::CollectShadowCasters(const CObject3d* object, CRenderDevice* device,
                                              const GVector3& cameraPosition) {
  if (!object || object->IsHidden()) return true;
  m_apMeshes.clear();
  uint32_t flags = 0;
  bool skinned = false;
  const CGrowableArray<CMesh*>* meshes = &m_apMeshes;
  switch (object->GetClassId()) {
    case ClassId::AnimatedLODModel3d:
    case ClassId::CLODModel3d: {
      const auto* model = static_cast<const CLODModel3d*>(object);
      unsigned level = model->GetActiveLOD();
      if (level == CLODModel3d::LODLEVEL_AUTO) {
        const GVector3 d = object->GetWorldMatrix().GetTranslation() - cameraPosition;
        level = model->GetLODLevel(d * d);
      }
      model->GetLODMeshes(level, m_apMeshes);
      if (object->GetClassId() == ClassId::AnimatedLODModel3d)
        skinned = static_cast<const AnimatedLODModel3d*>(object)->GetSkeleton(level) != nullptr;
      break;
    }
    case ClassId::CAnimatedModel3d:
      meshes = object->GetMeshArray();
      skinned = static_cast<const CAnimatedModel3d*>(object)->GetSkeleton() != nullptr;
      break;
    case ClassId::CInstancingLODModel3d: {
      // The cast drops const because SetCurrentInstanceBufferRange is called on the model for each
      // mesh of the current levels; a mesh for which it fails is left out.
      auto* model = const_cast<CInstancingLODModel3d*>(static_cast<const CInstancingLODModel3d*>(object));
      unsigned first = 0, end = 0;
      model->GetCurrentLodRange(first, end);
      for (unsigned level = first; level < end && level < model->GetNumLODs(); ++level)
        for (unsigned k = 0; k < model->GetNumLodMeshes(level); ++k)
          if (model->SetCurrentInstanceBufferRange(level, k) == MESH_SUCCESS)
            m_apMeshes.push_back(const_cast<CMesh*>(model->GetMesh(level, k)));
      flags = CASTER_INSTANCED;
      break;
    }
    default:
      meshes = object->GetMeshArray();
      break;
  }
  if (!meshes || meshes->empty()) return true;
  if (object->GetFlags() & CObject3d::FLAG_COLORKEY_SHADOW) flags |= CASTER_COLORKEY;
  for (unsigned i = 0; i < meshes->size(); ++i) {
    CMesh* mesh = (*meshes)[i];
    if (!mesh) continue;
    SShadowCaster caster{object, mesh, nullptr, flags, m_pCollectScissor};
    if (mesh->GetInstanceBuffer()) caster.flags |= CASTER_INSTANCED;
    if (skinned && mesh->HasSkinning()) caster.flags |= CASTER_SKINNED;
    // Colour keying needs texture 0 of an INGMaterial. Without one the flag is dropped before the
    // section is chosen, so the mesh is not drawn with the alpha test.
    if (caster.flags & CASTER_COLORKEY) {
      auto* material = dynamic_cast<INGMaterial*>(mesh->GetMaterial());
      caster.colorKey = material ? const_cast<ITexture*>(material->GetTexture(0)) : nullptr;
      if (!caster.colorKey) caster.flags &= ~CASTER_COLORKEY;
    }
    // RenderShadowCasters reads the declaration from the mesh and does not create it, so a missing
    // one is made here.
    if (!mesh->GetVertexDeclaration() && device) mesh->CreateVertexDeclaration(device);
    // The id must match the whole flag set: a colour-keyed skinned mesh has 1 + 2 = 3 and needs
    // section 3. If there is none, it falls back to section 0 with its flags cleared, so it is
    // drawn plain and without a skin palette. With no section 0 either, the mesh is left out.
    SRenderSection* section = Section(caster.flags);
    if (!section) {
      section = Section(0);
      caster.flags = 0;
    }
    if (section) section->casters.push_back(caster);
  }
  return true;
}

// Visibility is checked per object inside CollectShadowCasters, so the children of a hidden object
// are still collected. The object must not be null; Render and the recursion both test it first.
void CShadowmapRenderer::CollectHierarchy(const CObject3d* object, CRenderDevice* device,
                                          const GVector3& cameraPosition) {
  CollectShadowCasters(object, device, cameraPosition);
  const CGrowableArray<CObject3d*>& children = object->GetChildren();
  for (unsigned i = 0; i < children.size(); ++i)
    if (children[i]) CollectHierarchy(children[i], device, cameraPosition);
}

void CShadowmapRenderer::Render(CRenderDeviceStateContext& context, const CGrowableArray<const CObject3d*>& objects,
                                const CCamera* camera, uint32_t flags, const SScissorRect* scissors) {
  CRenderDevice* device = context.GetRenderDevice();
  const GVector3 cameraPosition = camera ? camera->GetWorldMatrix().GetTranslation() : GVector3(0, 0, 0);
  for (unsigned i = 0; i < objects.size(); ++i) {
    if (!objects[i]) continue;
    // Indexed like objects, null entries included, and passed on to every descendant collected
    // below.
    m_pCollectScissor = scissors ? &scissors[i] : nullptr;
    if (flags & 2)
      CollectShadowCasters(objects[i], device, cameraPosition);
    else
      CollectHierarchy(objects[i], device, cameraPosition);
  }
  m_pCollectScissor = nullptr;
  for (SRenderSection& section : m_aSections) {
    if (section.casters.empty()) continue;
    std::sort(section.casters.begin(), section.casters.end(), ShadowCasterBefore);
    ShadowSetState(context, RS_ALPHATESTENABLE, (section.id & CASTER_COLORKEY) ? 1u : 0u);
    RenderShadowCasters(context, section.casters, section.technique);
    // Casters hold plain pointers to scene objects, so they are dropped once drawn; left in place,
    // they would be drawn again by the next Render.
    section.casters.clear();
  }
}

void CShadowmapRenderer::RenderShadowCasters(CRenderDeviceStateContext& context,
                                             CGrowableArray<SShadowCaster>& casters, pl::gfx::FxHandle technique) {
  CRenderDevice* device = context.GetRenderDevice();
  pl::gfx::IEffect* fx = m_pEffect ? m_pEffect->GetEffect() : nullptr;
  if (!fx || !device || casters.empty()) return;
  if (m_pEffect->BeginTechnique(technique) == 0) return;
  fx->BeginPass(0);
  const SScissorRect* scissor = nullptr;
  for (unsigned i = 0; i < casters.size(); ++i) {
    const SShadowCaster& caster = casters[i];
    // Set only when the rectangle differs from the previous caster's. Sorting goes by buffers, not
    // by rectangle, so it may change several times within a section.
    if (caster.scissor && caster.scissor != scissor) device->SetScissorRect(*caster.scissor);
    scissor = caster.scissor;
    CMesh* mesh = caster.mesh;
    IIndexBuffer* indices = mesh->GetIndexBuffer();
    IVertexBuffer* instances = mesh->GetInstanceBuffer();
    // Counts how often the mesh's indices fit in the index buffer: 3600 there and 36 in the mesh
    // give 100 repetitions. A buffer shorter than the mesh still gives 1.
    unsigned repetitions = 1;
    if (instances && indices && mesh->GetNumIndices())
      repetitions = std::max(1u, indices->GetNumIndices() / mesh->GetNumIndices());
    device->SetTransform(TRANSFORM_WORLD, caster.object->GetWorldMatrix());
    device->SetVertexBuffers(mesh->GetVertexBuffers());
    device->SetIndexBuffer(indices);
    // The plain case sets a null instance buffer explicitly, or the draw could inherit the one of
    // the previous caster.
    if (instances)
      device->SetInstanceBuffer(instances, mesh->GetInstanceBufferOffset(), mesh->GetNumInstances(), repetitions);
    else
      device->SetInstanceBuffer(nullptr, 0, 1, 1);
    device->SetVertexDeclaration(mesh->GetVertexDeclaration());
    CGrowableArray<GMatrix>* palette = nullptr;
    if (caster.flags & CASTER_SKINNED) {
      const unsigned id = caster.object->GetClassId();
      if (id == ClassId::CAnimatedModel3d) {
        const auto* model = static_cast<const CAnimatedModel3d*>(caster.object);
        // A model that leaves its palette to the render pass has it compiled here, before the
        // palette is read.
        if (model->IsSkinPaletteCompiledAtRenderPass()) model->CompileSkinMatrixPalette(nullptr);
        palette = const_cast<CGrowableArray<GMatrix>*>(&model->GetSkinMatrixPalette());
      } else if (id == ClassId::AnimatedLODModel3d) {
        const auto* model = static_cast<const AnimatedLODModel3d*>(caster.object);
        palette = const_cast<CGrowableArray<GMatrix>*>(&model->GetSkinMatrixPalette());
      }
    }
    device->SetSkinMatrixPalette(palette);
    // Common parameters go up once per call, but inside the loop, after the first caster's
    // transform, buffers and palette are on the device.
    if (i == 0) UploadShadowEffectCommonParameters(context);
    UploadShadowEffectCasterParameters(context, caster);
    // Parameters changed inside an open pass take effect at the commit, so it has to follow both
    // uploads and precede the draw.
    m_pEffect->CommitChanges();
    const unsigned n = indices ? mesh->GetNumIndices() : mesh->GetNumVertices();
    const unsigned primitives = ShadowPrimitiveCount(mesh->GetPrimitiveType(), n);
    if (primitives)
      device->DrawIndexedPrimitive(mesh->GetPrimitiveType(), 0, 0, mesh->GetNumVertices(), 0, primitives);
    // The palette belongs to the model, so the device is not left holding a pointer to it.
    device->SetSkinMatrixPalette(nullptr);
  }
  fx->EndPass();
  fx->End();
  ResetEffectSamplers();
}

}  // namespace ORV
