// RenderLib::CKD_Flare: the sun flare's controller: the settings the
// cameras give (glow, flares, fade time, occluder size, the sun's offset
// from the eye), the sun position the race world moves with the camera,
// and what the flare section reads (effect, frame time, occlusion flag).
// The engine effect measures how much of a small quad at the sun is in
// view and draws its sprites that much: the glow on the sun (the first
// sprite, switched by "glow") and the flares along the line through the
// middle of the view (the others, switched by "flares").
//
// RenderLib::CKD_MT_Flare is its double-buffered holder. The world makes
// it with the other after effects; its sprites come from the world that
// has a picture for them (the race world), so a world without them draws
// no flare.
#pragma once

#include <cstdint>

#include "engine/anim/AFX_EffectBased_Flare.h"
#include "gamelib/renderlib/CKD_AbstractAfx.h"
#include "orv/GVector.h"

namespace ORV {
class ITexture;
}

namespace RenderLib {

class CKD_Flare {
 public:
  struct SKD_Configuration {
    bool m_bGlowActive;
    bool m_bFlaresActive;
    float m_fFadeTime;
    float m_fOccluderSize;
    ORV::GVector3 m_vSunOffset;
    void SetDefaults() {
      m_bGlowActive = false;
      m_bFlaresActive = false;
      m_fFadeTime = 3.0f;
      m_fOccluderSize = 0.03f;
      m_vSunOffset = ORV::GVector3(0.0f, 200.0f, -1026.0f);
    }
  };

  CKD_Flare() { m_oConfig.SetDefaults(); }
  void Update(const ORV::CCamera*, float) {}
  // Render side: the settings into the effect (the sun's place, the fade,
  // the occluder, which sprites show). Both of the section's passes run it.
  void Apply();
  // The effect's own pass: the visibility measured by the occlusion pass
  // fetched and faded, then the sprites drawn.
  void Render(ORV::CRenderDevice* device, const ORV::CCamera* camera);

  ORV::AFX_EffectBased_Flare* GetEffect() const { return m_pEffect.Get(); }
  void SetEffect(ORV::AFX_EffectBased_Flare* effect) { m_pEffect.Set(effect); }

  SKD_Configuration m_oConfig;
  ORV::GVector3 m_vSunPosition{0.0f, 0.0f, 0.0f};
  bool m_bChanged = false;
  float m_fFrameTime = 0.0f;
  bool m_bOcclusion = false;

 private:
  TKD_AfxRef<ORV::AFX_EffectBased_Flare> m_pEffect;
};

class CKD_MT_Flare : public TKD_MT_Afx<CKD_Flare> {
 public:
  // The engine effect, given to both copies; false when it cannot be made.
  bool AttachEffect();
  // The sprites (the glow, then three flares) with this picture; once.
  // False without an effect or a picture, or when they exist already.
  bool AddSprites(ORV::ITexture* picture);
  void SetParameters(const CKD_Flare::SKD_Configuration& config) {
    UpdateSide().m_bChanged = true;
    UpdateSide().m_oConfig = config;
  }
  void SetSunPosition(const ORV::GVector3& position) { UpdateSide().m_vSunPosition = position; }
  // Update side, once a frame: the time step and whether the occlusion
  // query is to be run even while the last one is still pending.
  void SetFrame(float frameTime, bool forceOcclusion) {
    UpdateSide().m_fFrameTime = frameTime;
    UpdateSide().m_bOcclusion = forceOcclusion;
  }
};

}  // namespace RenderLib
