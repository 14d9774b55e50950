/*
 * Draws a list of textured sprites tied to a world position and fades them by how much of a test
 * quad the scene hides. RenderOcclusion draws the quad twice under two pixel-count queries,
 * CheckOcclusion turns the counts into a smoothed visibility, and Render scales the sprites' alpha
 * by it; the three belong in that order. Initialize must succeed before either drawing method does
 * anything. The queries carry state from one call to the next, as their results can arrive late.
 */
#include "engine/anim/AFX_EffectBased_Flare.h"

#include <cstring>

#include "engine/render/DeviceQuery.h"
#include "engine/render/IndexBuffer.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/VertexBuffer.h"
#include "engine/render/VertexDeclaration.h"
#include "orv/ClassIds.h"
#include "orv/Memory.h"

namespace ORV {

namespace {

const char* const kFlareParamNames[] = {"FlareTexture", "PosWorld", "ViewProj", "v4SizeAndPos", "v4Color"};

// The texture coordinates start at byte 16, after four position floats, so a sprite vertex is 24
// bytes, or the six floats in each row of its vertex table.
const SVertexElement kFlareSpriteElements[] = {
    {0, DECLTYPE_FLOAT4, DECLUSAGE_POSITION, 0}, {16, DECLTYPE_FLOAT2, DECLUSAGE_TEXCOORD, 0}, kVertexElementEnd};
const SVertexElement kFlareOccluderElements[] = {{0, DECLTYPE_FLOAT4, DECLUSAGE_POSITION, 0}, kVertexElementEnd};

// Corners in triangle strip order: the first three make one triangle and the last three the other.
// V runs against y, so the lower edge at y = -1 has v = 1.
const float kFlareSpriteVertices[4][6] = {
    {-1, -1, 0, 1, 0, 1}, {-1, 1, 0, 1, 0, 0}, {1, -1, 0, 1, 1, 1}, {1, 1, 0, 1, 1, 0}};
const float kFlareOccluderVertices[4][4] = {{-1, -1, 0, 1}, {-1, 1, 0, 1}, {1, -1, 0, 1}, {1, 1, 0, 1}};

void* FlareState(uintptr_t v) { return reinterpret_cast<void*>(v); }

// Returns a filled four-vertex buffer that the caller owns, or null. The byte count must fit four
// vertices of the given layout: 96 for the sprite, 64 for the occluder.
IVertexBuffer* FlareQuad(const SVertexElement* elements, const void* vertices, unsigned bytes) {
  IVertexBuffer* buffer = CVertexBufferManager::Create(ClassId::CDX9VertexBuffer, 4, elements, MEMPOOL_MANAGED);
  if (!buffer) return nullptr;
  void* data = buffer->Lock(BUFFERLOCK_WRITE);
  if (!data) {
    buffer->Release();
    return nullptr;
  }
  std::memcpy(data, vertices, bytes);
  buffer->Unlock();
  return buffer;
}

// Width over height, such as 1280 / 720 = 1.78, of the bound target or, with none bound, of the
// viewport. A zero side gives 1, which keeps the division defined.
float FlareAspect(const CRenderDevice* device) {
  const ITexture* target = device->GetRenderTarget(0);
  unsigned w = target ? target->GetWidth(0) : device->GetViewport().width;
  unsigned h = target ? target->GetHeight(0) : device->GetViewport().height;
  return w && h ? float(w) / float(h) : 1.0f;
}

}  // namespace

AFX_EffectBased_Flare::AFX_EffectBased_Flare() {
  if (!LoadEffect("Flare.fx")) return;
  m_hDrawFlare = Technique("DrawFlare");
  m_hFakeFlare = Technique("FakeFlare");
  m_hDrawPass = Pass(m_hDrawFlare, "DrawPass");
  m_hFakePass = Pass(m_hFakeFlare, "FakePass");
  for (unsigned i = 0; i < kParamCount; ++i) m_ahParams[i] = Param(kFlareParamNames[i]);
  CreateQuads();
}

AFX_EffectBased_Flare::~AFX_EffectBased_Flare() {
  RemoveAllFlares();
  ReleaseAndClear(m_pTotalQuery);
  ReleaseAndClear(m_pVisibleQuery);
  ReleaseAndClear(m_pSpriteDeclaration);
  ReleaseAndClear(m_pOccluderDeclaration);
  ReleaseAndClear(m_pSpriteQuad);
  ReleaseAndClear(m_pOccluderQuad);
  ReleaseAndClear(m_pIndices);
}

AfterFXBase* AFX_EffectBased_Flare::Create() {
  return GMemNew<AFX_EffectBased_Flare>(gmem, __FILE__, __LINE__, __func__);
}

unsigned AFX_EffectBased_Flare::GetClassId() const { return ClassId::AFX_EffectBased_Flare; }

bool AFX_EffectBased_Flare::CreateQuads() {
  m_pSpriteQuad = FlareQuad(kFlareSpriteElements, kFlareSpriteVertices, sizeof kFlareSpriteVertices);
  m_pOccluderQuad = FlareQuad(kFlareOccluderElements, kFlareOccluderVertices, sizeof kFlareOccluderVertices);
  m_pIndices = CIndexBufferManager::Create(CDX9IndexBuffer16::kClassId, 4, MEMPOOL_MANAGED);
  if (m_pIndices) {
    if (m_pIndices->Lock(BUFFERLOCK_WRITE)) {
      for (unsigned i = 0; i < 4; ++i) m_pIndices->SetIndex(i, i);
      m_pIndices->Unlock();
    } else {
      ReleaseAndClear(m_pIndices);
    }
  }
  // The device calls take lists of buffers, so each quad gets a list of one. The lists store plain
  // pointers; the members keep the reference that the destructor releases.
  if (m_pSpriteQuad) m_apSpriteList.push_back(m_pSpriteQuad);
  if (m_pOccluderQuad) m_apOccluderList.push_back(m_pOccluderQuad);
  return m_pSpriteQuad && m_pOccluderQuad && m_pIndices;
}

bool AFX_EffectBased_Flare::Initialize(CRenderDevice* device, bool queryFlag) {
  // A repeat call after success returns true without creating anything again, and a null device
  // just reports the current state.
  if (!device || m_bInitialized) return m_bInitialized;
  if (!m_pSpriteQuad || !m_pOccluderQuad || !m_pIndices) return false;
  if (device->CreateDeviceQuery(m_pTotalQuery, queryFlag) != RENDERDEVICE_SUCCESS ||
      device->CreateDeviceQuery(m_pVisibleQuery, queryFlag) != RENDERDEVICE_SUCCESS ||
      device->CreateVertexDeclaration(m_apSpriteList, nullptr, m_pIndices, m_pSpriteDeclaration) !=
          RENDERDEVICE_SUCCESS ||
      device->CreateVertexDeclaration(m_apOccluderList, nullptr, m_pIndices, m_pOccluderDeclaration) !=
          RENDERDEVICE_SUCCESS) {
    // Some of the four may exist by now, so all are released and a later call can start afresh.
    ReleaseAndClear(m_pTotalQuery);
    ReleaseAndClear(m_pVisibleQuery);
    ReleaseAndClear(m_pSpriteDeclaration);
    ReleaseAndClear(m_pOccluderDeclaration);
    return false;
  }
  m_bInitialized = true;
  return true;
}

int AFX_EffectBased_Flare::AddFlare(const GVector4& colour, float size, float position, bool enabled,
                                    ITexture* texture) {
  FlareData* flare = GMemNew<FlareData>(gmem, __FILE__, __LINE__, __func__);
  if (!flare) return -1;
  flare->m_vColor = colour;
  flare->m_fSize = size;
  flare->m_fPosition = position;
  flare->m_bEnabled = enabled;
  flare->m_pTexture = nullptr;
  if (!m_apFlares.push_back(flare)) {
    GMemDelete(gmem, flare);
    return -1;
  }
  // Held after the list has taken the entry, so the failure path above has no texture to let go.
  AfterFXHoldTexture(flare->m_pTexture, texture);
  return static_cast<int>(m_apFlares.size() - 1);
}

// The setters ignore an index past the end, which also covers the -1 of a failed AddFlare, as it
// converts to the largest unsigned value.
void AFX_EffectBased_Flare::SetFlareColor(unsigned index, const GVector4& colour) {
  if (index < m_apFlares.size()) m_apFlares[index]->m_vColor = colour;
}
void AFX_EffectBased_Flare::SetFlareSize(unsigned index, float size) {
  if (index < m_apFlares.size()) m_apFlares[index]->m_fSize = size;
}
void AFX_EffectBased_Flare::SetFlarePosition(unsigned index, float position) {
  if (index < m_apFlares.size()) m_apFlares[index]->m_fPosition = position;
}
void AFX_EffectBased_Flare::SetFlareEnabled(unsigned index, bool enabled) {
  if (index < m_apFlares.size()) m_apFlares[index]->m_bEnabled = enabled;
}
void AFX_EffectBased_Flare::SetFlareTexture(unsigned index, ITexture* texture) {
  if (index < m_apFlares.size()) AfterFXHoldTexture(m_apFlares[index]->m_pTexture, texture);
}

// Lets go of each texture before deleting its entry. Indices handed out by AddFlare are void
// afterwards, and numbering starts again at 0.
void AFX_EffectBased_Flare::RemoveAllFlares() {
  for (unsigned i = 0; i < m_apFlares.size(); ++i) {
    AfterFXHoldTexture(m_apFlares[i]->m_pTexture, nullptr);
    GMemDelete(gmem, m_apFlares[i]);
  }
  m_apFlares.clear();
}

void AFX_EffectBased_Flare::BindQuad(CRenderDevice* device, CGrowableArray<IVertexBuffer*>& list,
                                     CVertexDeclaration* declaration) {
  device->SetInstanceBuffer(nullptr, 0, 1, 1);
  device->SetIndexBuffer(m_pIndices);
  device->SetVertexBuffers(list);
  device->SetVertexDeclaration(declaration);
}

void AFX_EffectBased_Flare::RenderOcclusion(CRenderDevice* device, float, bool force) {
  if (!device || !m_bInitialized || !m_pEffect) return;
  // A query that has ended but not been read is still owed to CheckOcclusion, and starting it
  // again would discard that count. Passing force gives up the pending result.
  if (!force && (m_pTotalQuery->GetStatus() == DeviceQuery::QUERY_ENDED ||
                 m_pVisibleQuery->GetStatus() == DeviceQuery::QUERY_ENDED))
    return;
  EffectWrapper& fx = *m_pEffect;
  CRenderDeviceStateContext states(device);
  const float aspect = FlareAspect(device);
  fx.SetMatrixParam(m_ahParams[kViewProj], device->GetTransform(TRANSFORM_VIEWPROJ));
  fx.SetVector4Param(m_ahParams[kPosWorld], m_vPosition);
  // The height is scaled by the aspect to make up for a wider screen: a size of 0.09 at 16:9
  // becomes 0.09 by 0.16.
  const float sizeAndPos[4] = {m_fOccluderSize, m_fOccluderSize * aspect, 1.0f, 1.0f};
  fx.SetVector4Param(m_ahParams[kSizeAndPos], sizeAndPos);
  states.SetRenderState(RS_CULLMODE, FlareState(CULL_NONE), 0);
  states.SetRenderState(RS_ZWRITEENABLE, nullptr, 0);
  states.SetRenderState(RS_ZENABLE, FlareState(1), 0);
  // The first draw passes the depth test everywhere, giving the quad's full pixel count. With
  // depth and colour writes off it leaves no trace, so the second draw is tested against the scene
  // alone.
  states.SetRenderState(RS_ZFUNC, FlareState(CMP_ALWAYS), 0);
  states.SetRenderState(RS_ALPHABLENDENABLE, nullptr, 0);
  states.SetRenderState(RS_COLORWRITEENABLE, nullptr, 0);
  if (!BeginTechnique(m_hFakeFlare)) return;
  if (m_hFakePass) {
    fx.BeginPassByHandle(m_hFakePass);
    if (fx.IsChanged()) fx.CommitChanges();
    BindQuad(device, m_apOccluderList, m_pOccluderDeclaration);
    m_pTotalQuery->Begin();
    device->DrawIndexedPrimitive(MESHPRIMITIVE_TRIANGLESTRIP, 0, 0, 4, 0, 2);
    m_pTotalQuery->End();
    // Now pixels behind the scene fail, and the second query counts the rest.
    states.SetRenderState(RS_ZFUNC, FlareState(CMP_LESSEQUAL), 0);
    m_pVisibleQuery->Begin();
    device->DrawIndexedPrimitive(MESHPRIMITIVE_TRIANGLESTRIP, 0, 0, 4, 0, 2);
    m_pVisibleQuery->End();
    fx.GetEffect()->EndPass();
  }
  EndEffect();
}

void AFX_EffectBased_Flare::CheckOcclusion(float dt, bool wait) {
  const unsigned previousTotal = m_uTotalPixels;
  if (m_pTotalQuery && m_pTotalQuery->GetStatus() == DeviceQuery::QUERY_ENDED)
    m_pTotalQuery->GetResult(m_uTotalPixels, wait);
  if (m_pVisibleQuery && m_pVisibleQuery->GetStatus() == DeviceQuery::QUERY_ENDED)
    m_pVisibleQuery->GetResult(m_uVisiblePixels, wait);
  float k;
  if (dt < 0.000001f) {
    k = 1.0f;
  } else if (previousTotal == 0 && m_uTotalPixels != 0) {
    // The first usable count after a total of zero is taken at once, with no fade from a stale
    // value.
    k = 0.0f;
  } else {
    // k is the share of the old visibility that stays. A fade time of 1 and a dt of 0.1 give 1 / 2
    // = 0.5, so a ratio of 0.25 moves a visibility of 1 to 0.625.
    const float denominator = m_fFadeTime + 10.0f * dt;
    k = denominator > 0.0f ? m_fFadeTime / denominator : 0.0f;
  }
  // The two counts come from separate queries: more visible than total
  // pixels (a count read a frame apart) is held to all of them.
  float ratio = m_uTotalPixels ? float(m_uVisiblePixels) / float(m_uTotalPixels) : 0.0f;
  if (ratio > 1.0f) ratio = 1.0f;
  m_fVisibility = (1.0f - k) * ratio + k * m_fVisibility;
}

void AFX_EffectBased_Flare::Render(CRenderDevice* device, const CCamera*, unsigned) {
  if (!device || !m_bInitialized || !m_pEffect || m_fVisibility <= 0.000001f || m_apFlares.size() == 0) return;
  EffectWrapper& fx = *m_pEffect;
  const float aspect = FlareAspect(device);
  CRenderDeviceStateContext states(device);
  fx.SetMatrixParam(m_ahParams[kViewProj], device->GetTransform(TRANSFORM_VIEWPROJ));
  fx.SetVector4Param(m_ahParams[kPosWorld], m_vPosition);
  states.SetRenderState(RS_CULLMODE, FlareState(CULL_NONE), 0);
  states.SetRenderState(RS_ZWRITEENABLE, nullptr, 0);
  // No depth test: the occlusion is already in m_fVisibility, and testing would cut the sprites a
  // second time.
  states.SetRenderState(RS_ZENABLE, nullptr, 0);
  states.SetRenderState(RS_COLORWRITEENABLE, FlareState(0xF), 0);
  states.SetRenderState(RS_ALPHABLENDENABLE, FlareState(1), 0);
  states.SetRenderState(RS_BLENDOP, FlareState(BLENDOP_ADD), 0);
  states.SetRenderState(RS_SRCBLEND, FlareState(BLEND_SRCALPHA), 0);
  states.SetRenderState(RS_DESTBLEND, FlareState(BLEND_INVSRCALPHA), 0);
  states.SetRenderState(RS_SEPARATEALPHABLENDENABLE, nullptr, 0);
  BindQuad(device, m_apSpriteList, m_pSpriteDeclaration);
  bool begun = false;
  for (unsigned i = 0; i < m_apFlares.size(); ++i) {
    const FlareData& flare = *m_apFlares[i];
    if (!flare.m_bEnabled) continue;
    const float colour[4] = {flare.m_vColor.x, flare.m_vColor.y, flare.m_vColor.z, flare.m_vColor.w * m_fVisibility};
    const float sizeAndPos[4] = {flare.m_fSize, flare.m_fSize * aspect, flare.m_fPosition, flare.m_fPosition};
    fx.SetVector4Param(m_ahParams[kColor], colour);
    fx.SetVector4Param(m_ahParams[kSizeAndPos], sizeAndPos);
    fx.SetTextureParam(m_ahParams[kFlareTexture], flare.m_pTexture);
    // The pass opens at the first enabled flare, so a list with none enabled begins no technique
    // that would need ending.
    if (!begun) {
      if (!m_hDrawPass || !BeginTechnique(m_hDrawFlare)) break;
      fx.BeginPassByHandle(m_hDrawPass);
      begun = true;
    }
    // Parameters changed inside an open pass don't reach the draw until they are committed.
    if (fx.IsChanged()) fx.CommitChanges();
    device->DrawIndexedPrimitive(MESHPRIMITIVE_TRIANGLESTRIP, 0, 0, 4, 0, 2);
  }
  if (begun) {
    fx.GetEffect()->EndPass();
    EndEffect();
  }
}

}  // namespace ORV
