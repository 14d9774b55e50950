// RenderLib::CKD_DropManager: rain drops running over the camera lens. On
// the update thread it simulates up to 200 drops in screen space (-1 to 1
// on both axes), driven by the camera's motion and orientation, gravity,
// friction and jitter; on the render thread it draws them as sprites into
// the water-drop effect's drop texture, which the effect then lays over the
// picture. RenderLib::CKD_MT_DropManager is its double-buffered parameter
// object: the whole drop state travels with the copy at every
// synchronisation, and the effect is switched on by the render side's
// m_bDoRender.
//
// The random source is the project's Ran0 with the controller's own seed,
// so a seeded run repeats exactly.
#pragma once

#include <cstdint>

#include "engine/anim/AFX_EffectBased_WaterDrops.h"
#include "gamelib/renderlib/CKD_AbstractAfx.h"
#include "orv/GVector.h"

namespace RenderLib {

class CKD_DropManager : public CKD_AbstractAfx {
 public:
  static constexpr int32_t kMaxDrops = 200;
  static constexpr int32_t kMaxSprites = 4097;

  struct SKD_Params {
    float m_fSpeedExitFactor;
    float m_fViscousFritction;
    float m_fInclinationNewDrops;
    float m_fSpeedNewDrops;
    float m_fStillNewDrops;
    float m_fSplashNewDrops;  // kept; spawning does not read it
    float m_fMaxSize;
    float m_fMinSize;  // no camera-file key names it
    float m_fMaxSquaredSpeed;
    float m_fMinSquaredSpeed;
    float m_fMaxSquaredStep;
    float m_fLensCurvatureX;  // kept; nothing reads them
    float m_fLensCurvatureY;
    float m_fGravity;
    float m_fAirDensity;
    bool m_bDoUpdate;
    bool m_bDoRender;
    bool m_bDoDropBorn;
    bool m_bKillAllOnReset;
    float m_fAlpha;
    float m_fSpecularExp;
    float m_fSpecularPower;
    float m_fNormalPersistence;
    float m_fAlphaPersistence;
    float m_fDistortionConstant;
    float m_fNoise;
    void SetDefaults();
  };

  struct Drop {
    ORV::GVector2 position;
    ORV::GVector2 lastPosition;
    ORV::GVector2 velocity;
    float size;  // negative: a free slot
  };

  // Receives each sprite DrawDrops emits (the effect's DrawDrop, or a test).
  class ISpriteSink {
   public:
    virtual ~ISpriteSink() = default;
    virtual void DrawDrop(float x, float y, float alpha, float scale) = 0;
  };

  CKD_DropManager();
  void Update(const ORV::CCamera* camera, float dt) override;
  void Render(ORV::CRenderDevice* device, const ORV::CCamera* camera) override;

  // Every slot free; stores the value (nothing reads it) and the effect.
  void SetEffect(ORV::AFX_EffectBased_WaterDrops* effect, float value);
  // A view jump: with m_bKillAllOnReset every drop goes, else they stop.
  void Reset(const ORV::GVector3& cameraPosition);
  // The drops as sprites: trails for fast drops, at most kMaxSprites; the
  // number drawn.
  int32_t DrawDrops(ISpriteSink& sink) const;
  // Polar method over Ran0 of the seed.
  static float GaussianRandom(int32_t& seed);

  ORV::AFX_EffectBased_WaterDrops* GetEffect() const { return m_pEffect.Get(); }
  int32_t GetLiveCount() const { return m_iLiveCount; }
  const Drop& GetDrop(int32_t i) const { return m_aDrops[i]; }
  Drop& EditDrop(int32_t i) { return m_aDrops[i]; }
  void SetLiveCount(int32_t n) { m_iLiveCount = n; }

  SKD_Params m_oParams;
  bool m_bSuspended = false;
  bool m_bClearPending = true;
  ORV::GVector3 m_vLastCameraPosition{0.0f, 0.0f, 0.0f};
  int32_t m_iSeed = 0;

 private:
  int32_t m_iLiveCount = 0;
  Drop m_aDrops[kMaxDrops];
  TKD_AfxRef<ORV::AFX_EffectBased_WaterDrops> m_pEffect;
  float m_fStoredValue = 0.0f;
};

class CKD_MT_DropManager : public TKD_MT_Afx<CKD_DropManager> {
 public:
  // value: handed to both copies' SetEffect (the world passes 0.04).
  bool AttachEffect(float value);
  // The render side draws its drops, then the effect composites them.
  void Render(ORV::CRenderDevice* device, const ORV::CCamera* camera) override;
  bool SynchronizeMT() override;
  void SetEyePosition(const ORV::GVector3& eye) { UpdateSide().Reset(eye); }
};

}  // namespace RenderLib
