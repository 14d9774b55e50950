// ORV::AFX_EffectBased_Flare: lens-flare sprites (for example around the
// sun) whose brightness follows how much of a small screen-facing quad at
// the light's world position is visible ("Flare.fx"). Two occlusion queries
// count the quad's pixels without and with the depth test; the visible
// ratio is faded over time. Each flare is drawn on the line from the light
// through the screen centre, at its own position along it (1 at the light,
// 0 at the centre, negative beyond).
//
// Before Initialize (which creates the queries and declarations) neither
// RenderOcclusion nor Render draws anything.
#pragma once

#include "engine/anim/AfterFXBase.h"
#include "orv/GrowableArray.h"

namespace ORV {

class CVertexDeclaration;
class DeviceQuery;
class IIndexBuffer;
class IVertexBuffer;

class ORV_API AFX_EffectBased_Flare : public AfterFXBase {
 public:
  struct FlareData {
    GVector4 m_vColor;
    float m_fSize;
    float m_fPosition;
    bool m_bEnabled;
    ITexture* m_pTexture;
  };

  AFX_EffectBased_Flare();
  ~AFX_EffectBased_Flare() override;
  static AfterFXBase* Create();

  unsigned GetClassId() const override;
  void CommitChanges() override {}
  void Render(CRenderDevice* device, const CCamera* camera, unsigned flags) override;

  // Creates the two occlusion queries and the two declarations; false when
  // any could not be made (the effect then stays uninitialised).
  bool Initialize(CRenderDevice* device, bool queryFlag);
  bool IsInitialized() const { return m_bInitialized; }

  // The new flare's index, or -1 without memory.
  int AddFlare(const GVector4& colour, float size, float position, bool enabled, ITexture* texture);
  // An index at or beyond the number of flares is ignored.
  void SetFlareColor(unsigned index, const GVector4& colour);
  void SetFlareSize(unsigned index, float size);
  void SetFlarePosition(unsigned index, float position);
  void SetFlareEnabled(unsigned index, bool enabled);
  void SetFlareTexture(unsigned index, ITexture* texture);
  void RemoveAllFlares();
  unsigned GetNumberOfFlares() const { return m_apFlares.size(); }
  const FlareData* GetFlare(unsigned index) const { return index < m_apFlares.size() ? m_apFlares[index] : nullptr; }

  void SetPosition(const GVector3& position) { m_vPosition = GVector4(position.x, position.y, position.z, 1.0f); }
  void SetFadeTime(float seconds) { m_fFadeTime = seconds; }
  void SetOccluderSize(float size) { m_fOccluderSize = size; }

  // Counts the occluder's pixels; unless forced, nothing while a count is
  // still pending.
  void RenderOcclusion(CRenderDevice* device, float elapsed, bool force);
  // Reads the counts (waiting when asked) and fades the visibility.
  void CheckOcclusion(float elapsed, bool wait);

  float GetVisibility() const { return m_fVisibility; }
  unsigned GetTotalPixels() const { return m_uTotalPixels; }
  unsigned GetVisiblePixels() const { return m_uVisiblePixels; }

 private:
  enum { kFlareTexture, kPosWorld, kViewProj, kSizeAndPos, kColor, kParamCount };

  bool CreateQuads();
  void BindQuad(CRenderDevice* device, CGrowableArray<IVertexBuffer*>& list, CVertexDeclaration* declaration);

  bool m_bInitialized = false;
  float m_fVisibility = 0.0f;
  float m_fFadeTime = 0.0f;
  float m_fOccluderSize = 1.0f;
  unsigned m_uTotalPixels = 0;
  unsigned m_uVisiblePixels = 0;
  CGrowableArray<FlareData*> m_apFlares;
  GVector4 m_vPosition{0.0f, 0.0f, 0.0f, 1.0f};
  DeviceQuery* m_pTotalQuery = nullptr;
  DeviceQuery* m_pVisibleQuery = nullptr;
  IVertexBuffer* m_pSpriteQuad = nullptr;
  IVertexBuffer* m_pOccluderQuad = nullptr;
  CVertexDeclaration* m_pSpriteDeclaration = nullptr;
  CVertexDeclaration* m_pOccluderDeclaration = nullptr;
  CGrowableArray<IVertexBuffer*> m_apSpriteList;
  CGrowableArray<IVertexBuffer*> m_apOccluderList;
  IIndexBuffer* m_pIndices = nullptr;
  pl::gfx::FxHandle m_hDrawFlare = 0, m_hFakeFlare = 0, m_hDrawPass = 0, m_hFakePass = 0;
  HwHandle m_ahParams[kParamCount] = {};
};

}  // namespace ORV
