/*
 * Draws heat haze as one textured quad per emitter over a full-screen copy of the scene. Emitters
 * and the pause flag travel through two-entry arrays: callers fill the entry at m_iWrite,
 * Synchronize exchanges the two indices, and Render reads the entry at m_iRead. Init has to make
 * the material and the quad before anything can be drawn. The missing-textures flag is the other
 * gate: Render does nothing while it is set, and Synchronize keeps retrying the lookup until it
 * clears.
 */
#include "gamelib/renderlib/HeatDistortionRenderSection.h"

#include <cstring>

#include "engine/render/HeatDistorsionEffectMaterial.h"
#include "engine/render/IndexBuffer.h"
#include "engine/render/MaterialManager.h"
#include "engine/render/VertexBuffer.h"
#include "engine/scene/Mesh.h"
#include "engine/scene/MeshManager.h"
#include "gamelib/renderlib/Base3dWorld.h"
#include "gamelib/renderlib/DrawScreenQuad.h"
#include "orv/ClassIds.h"
#include "orv/Hash.h"

namespace RenderLib {

namespace {

// The order matters: FetchTextures hands indices 0, 1 and 2 to the mask, first noise and second
// noise setters.
const char* const kHeatTextureNames[3] = {"HeatMask", "HeatNoise01", "HeatNoise02"};

// Four corners of a unit square (position x, y, z, w; texture u, v), drawn
// as a strip.
ORV::CMesh* HeatMakeQuad(ORV::CMaterial* material) {
  // One vertex is 24 bytes, four floats at offset 0 and two at offset 16, which has to match the
  // six floats per row of kVertices because the table is copied in as raw memory.
  static const ORV::SVertexElement kElements[] = {
      {0, ORV::DECLTYPE_FLOAT4, ORV::DECLUSAGE_POSITION, 0},
      {16, ORV::DECLTYPE_FLOAT2, ORV::DECLUSAGE_TEXCOORD, 0},
      {0, ORV::DECLTYPE_UNUSED, ORV::DECLUSAGE_UNUSED, 0},
  };
  static const float kVertices[4][6] = {
      {-0.5f, -0.5f, 0.0f, 1.0f, 0.0f, 1.0f},
      {-0.5f, 0.5f, 0.0f, 1.0f, 0.0f, 0.0f},
      {0.5f, -0.5f, 0.0f, 1.0f, 1.0f, 1.0f},
      {0.5f, 0.5f, 0.0f, 1.0f, 1.0f, 0.0f},
  };
  ORV::IVertexBuffer* vertices =
      ORV::CVertexBufferManager::Create(ORV::ClassId::CDX9VertexBuffer, 4, kElements, ORV::MEMPOOL_MANAGED);
  ORV::IIndexBuffer* indices = ORV::CIndexBufferManager::Create(ORV::CDX9IndexBuffer16::kClassId, 4, ORV::MEMPOOL_MANAGED);
  bool ok = vertices && indices;
  if (ok) {
    void* v = vertices->Lock(ORV::BUFFERLOCK_WRITE);
    if (v) {
      std::memcpy(v, kVertices, sizeof kVertices);
      vertices->Unlock();
    }
    void* i = indices->Lock(ORV::BUFFERLOCK_WRITE);
    if (i) {
      // As a strip, four indices give two triangles, on corners 0, 1, 2 and 1, 2, 3.
      const uint16_t list[4] = {0, 1, 2, 3};
      std::memcpy(i, list, sizeof list);
      indices->Unlock();
    }
    // Both buffers must have been filled; if either lock fails no mesh is made, null is returned
    // and Init answers -1.
    ok = v && i;
  }
  ORV::CMesh* mesh = ok ? ORV::CMeshManager::Create() : nullptr;
  if (mesh) {
    mesh->SetType(ORV::MESHPRIMITIVE_TRIANGLESTRIP);
    mesh->AddVertexBuffer(vertices);
    mesh->AddIndexBuffer(indices);
    mesh->AddMaterial(material);
  }
  // Drops the references from creation on success and failure alike, so afterwards the buffers
  // live only as long as the mesh holds them.
  if (vertices) vertices->Release();
  if (indices) indices->Release();
  return mesh;
}

}  // namespace

// Either pointer may still be null when Init never ran or stopped early.
HeatDistortionRenderSection::~HeatDistortionRenderSection() {
  if (m_pQuad) m_pQuad->Release();
  if (m_pMaterial) m_pMaterial->Release();
}

int32_t HeatDistortionRenderSection::Init(ORV::CRenderDevice* device, ORV::CThreadManager* manager, Base3dWorld* world) {
  const int32_t base = CWorldRenderSection::Init(device, manager, world);
  if (base != 1) return base;
  if (!m_pMaterial) {
    ORV::CMaterial* made = ORV::CMaterialManager::Create(ORV::ClassId::CHeatDistorsionEffectMaterial);
    m_pMaterial = dynamic_cast<ORV::CHeatDistorsionEffectMaterial*>(made);
    if (!m_pMaterial) {
      // An object of another class came back; it is released here because m_pMaterial is null and
      // the destructor would not reach it.
      if (made) made->Release();
      return -1;
    }
    if (!m_pMaterial->LoadEffect(ORV::TString<char>("HeatDistortion.fx"))) return -1;
  }
  if (!m_pQuad) m_pQuad = HeatMakeQuad(m_pMaterial);
  if (!m_pQuad) return -1;
  FetchTextures();
  m_fTime = 0.0f;
  m_fSpeed = kTimeSpeed;
  m_abPaused[0] = m_abPaused[1] = 0;
  m_iWrite = 0;
  m_iRead = 1;
  return 1;
}

// Matches by name hash, and the first texture found for a name wins. The material is given all
// three textures or none: with only two found, the flag stays set and its textures are left alone.
void HeatDistortionRenderSection::FetchTextures() {
  const ORV::ITexture* found[3] = {};
  if (Base3dWorld* world = GetWorld()) {
    const ORV::CTextureManager& textures = world->GetTextureManager();
    for (unsigned t = 0; t < textures.GetSize(); ++t) {
      const ORV::ITexture* texture = textures.GetAt(t);
      if (!texture) continue;
      const uint64_t key = texture->GetId().GetNameHash();
      for (int k = 0; k < 3; ++k)
        if (!found[k] && key == ORV::Hash64(kHeatTextureNames[k])) found[k] = texture;
    }
  }
  m_bTexturesMissing = !found[0] || !found[1] || !found[2];
  if (!m_pMaterial || m_bTexturesMissing) return;
  m_pMaterial->SetMaskTexture(found[0]);
  m_pMaterial->SetNoise01Texture(found[1]);
  m_pMaterial->SetNoise02Texture(found[2]);
}

void HeatDistortionRenderSection::Synchronize() {
  if (m_bTexturesMissing && m_pMaterial) FetchTextures();
  // Only the indices change places, so no emitter is copied. The new write list still holds the
  // emitters of an earlier frame and must be emptied before callers add to it.
  std::swap(m_iWrite, m_iRead);
  m_aoEmitters[m_iWrite].clear();
  // Carries the latest pause state over, so one SetPaused call lasts until the next one and need
  // not be repeated each frame.
  m_abPaused[m_iWrite] = m_abPaused[m_iRead];
  if (!IsUpdateEnabled())
    SetFlags(0);
  else if (m_pMaterial && m_pQuad && !m_aoEmitters[m_iRead].empty() && !m_bTexturesMissing)
    SetFlags(3);
  else
    SetFlags(1);
}

int32_t HeatDistortionRenderSection::Render(ORV::CRenderDevice* device, ORV::CCamera*, const std::vector<uint32_t>*,
                                            float, float elapsed) {
  const std::vector<HeatEmitter>& emitters = m_aoEmitters[m_iRead];
  if (!IsRenderEnabled() || !device || !m_pMaterial || !m_pQuad || emitters.empty() || m_bTexturesMissing) return 1;
  ORV::CRenderDeviceStateContext& section = GetStateContext();
  section.SetRenderState(ORV::RS_ALPHABLENDENABLE, nullptr, 0);
  // Fills the whole target with the scene, unblended and point sampled, since the emitter quads
  // drawn next cover only parts of it.
  DrawScreenQuad(device, GetTargets().inputColour, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f,
                 ORV::GColor(0xFFFFFFFFu), ORV::TEXFILTER_POINT, ORV::TEXFILTER_POINT);
  m_pMaterial->SetSceneTexture(GetTargets().inputColour);
  m_pMaterial->SetSceneDepth(GetTargets().inputDepth);
  // The effect clock moves only in frames that get this far, so it stands still while paused or
  // without emitters. At speed 0.8 an elapsed 0.05 adds 0.04.
  if (!m_abPaused[m_iRead]) m_fTime += m_fSpeed * elapsed;
  const ORV::GMatrix saved = device->GetTransform(ORV::TRANSFORM_WORLD);
  for (const HeatEmitter& e : emitters) {
    // The matrix holds the position alone; the emitter's size reaches the effect through SetScale
    // instead.
    ORV::GMatrix world(ORV::IdentityFlag);
    world.SetTranslation(ORV::GVector3(e.x, e.y, e.z));
    device->SetTransform(ORV::TRANSFORM_WORLD, world);
    m_pMaterial->SetScale(ORV::GVector2(e.scaleX, e.scaleY));
    m_pMaterial->SetTimeScale(m_fTime);
    m_pMaterial->SetStrenght(e.strength);
    ORV::CRenderDeviceStateContext states(device);
    m_pQuad->Render(states);
    states.CloseContext();
  }
  device->SetTransform(ORV::TRANSFORM_WORLD, saved);
  return 1;
}

}  // namespace RenderLib
